// The tutor's web page: the terminal, the content files, the print dialog and COM1 for the program.
//
// The program (tutor.js, tutor.wasm) reaches the page only through the object
// given to it as tutorPage. A test may set window.tutorTestHooks before the
// page loads: terminal(term) once it is made, data(time) when a key's bytes
// come, wait(timeoutMs) when the program waits for keys (-1: with no end),
// write(bytes) and written(time, bytes) around each write to the terminal.
'use strict';

(() => {
  const FILES = ['LOGO.SCR', 'MENU.SCR', 'ORDER', 'INTRO', 'LOGICDES', 'ALARMDES', 'GLOSSARY'];
  const hooks = window.tutorTestHooks || {};
  const status = document.getElementById('status');
  const com1Button = document.getElementById('com1');
  const com1State = document.getElementById('com1-state');
  const printout = document.getElementById('printout');

  const term = new Terminal({
    cols: 80,
    rows: 25,
    cursorBlink: true,
    fontFamily: 'monospace',
    fontSize: 16,
    scrollback: 0,
    // The PC's sixteen colours, black on black where the screen has no text.
    theme: {
      background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
      black: '#000000', blue: '#0000aa', green: '#00aa00', cyan: '#00aaaa',
      red: '#aa0000', magenta: '#aa00aa', yellow: '#aa5500', white: '#aaaaaa',
      brightBlack: '#555555', brightBlue: '#5555ff', brightGreen: '#55ff55', brightCyan: '#55ffff',
      brightRed: '#ff5555', brightMagenta: '#ff55ff', brightYellow: '#ffff55', brightWhite: '#ffffff',
    },
  });
  term.open(document.getElementById('terminal'));
  term.focus();
  if (hooks.terminal) hooks.terminal(term);

  // Keys: the bytes the terminal sends, kept until the program takes them.
  const encoder = new TextEncoder();
  let input = [];
  let inputBytes = 0;
  let wake = null;
  term.onData((data) => {
    if (hooks.data) hooks.data(performance.now());
    const bytes = encoder.encode(data);
    input.push(bytes);
    inputBytes += bytes.length;
    if (wake) wake(true);
  });

  let audio = null;
  term.onBell(() => {
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator();
      tone.type = 'square';
      tone.frequency.value = 880;
      const gain = audio.createGain();
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.1);
    } catch (e) {
      // No sound on this browser: the bell is silent.
    }
  });

  function tell(text) {
    status.textContent = text;
  }

  // The sheets of a printout (form feed, line feed between them), one printed page each.
  function print(text) {
    printout.replaceChildren();
    const sheets = text.split('\f\n');
    if (sheets.length > 1 && sheets[sheets.length - 1] === '') sheets.pop();
    for (const sheet of sheets) {
      const pre = document.createElement('pre');
      pre.className = 'sheet';
      pre.textContent = sheet.replaceAll('\f', '');
      printout.appendChild(pre);
    }
    window.print();
    return true;
  }

  // COM1: the serial port chosen with the button, opened by the program's first block.
  let port = null;
  let portOpen = null;  // the settings it is open with
  com1Button.addEventListener('click', async () => {
    if (!('serial' in navigator)) {
      com1State.textContent = 'This browser has no serial ports.';
      return;
    }
    try {
      const chosen = await navigator.serial.requestPort();
      if (port && portOpen) await port.close().catch(() => {});
      port = chosen;
      portOpen = null;
      com1State.textContent = 'COM1 connected.';
    } catch (e) {
      com1State.textContent = 'No serial port chosen.';
    } finally {
      term.focus();
    }
  });

  async function serialOpen(baud, dataBits, stopBits, parity) {
    if (!port) return 0;
    const settings = {
      baudRate: baud,
      dataBits: dataBits,
      stopBits: stopBits,
      parity: ['none', 'odd', 'even'][parity],
    };
    const key = JSON.stringify(settings);
    try {
      if (portOpen !== key) {
        if (portOpen) await port.close();
        portOpen = null;
        await port.open(settings);
        portOpen = key;
      }
      return 1;
    } catch (e) {
      com1State.textContent = 'COM1: ' + e.message;
      return 0;
    }
  }

  async function serialSignals() {
    try {
      const s = await port.getSignals();
      return (s.clearToSend ? 1 : 0) | (s.dataSetReady ? 2 : 0);
    } catch (e) {
      return 3;  // a port without modem lines
    }
  }

  async function serialSetSignals(dtr, rts) {
    try {
      await port.setSignals({dataTerminalReady: dtr, requestToSend: rts});
    } catch (e) {
      // A port without modem lines.
    }
  }

  async function serialWrite(bytes, timeoutMs) {
    if (!port || !port.writable) return 0;
    const writer = port.writable.getWriter();
    let timer = null;
    try {
      const late = new Promise((resolve) => { timer = setTimeout(() => resolve(false), timeoutMs); });
      const sent = await Promise.race([writer.write(bytes).then(() => true), late]);
      if (!sent) com1State.textContent = 'COM1: the device did not take the download in time.';
      return sent ? 1 : 0;
    } catch (e) {
      com1State.textContent = 'COM1: ' + e.message;
      return 0;
    } finally {
      clearTimeout(timer);
      writer.releaseLock();
    }
  }

  const files = new Map();
  async function fetchFile(name) {
    try {
      const response = await fetch(name, {cache: 'no-cache'});
      if (!response.ok) return {problem: 'HTTP ' + response.status + ' ' + response.statusText};
      return {data: new Uint8Array(await response.arrayBuffer())};
    } catch (e) {
      return {problem: e.message};
    }
  }

  const tutorPage = {
    write(bytes) {
      if (hooks.write) hooks.write(bytes);
      term.write(bytes, hooks.written ? () => hooks.written(performance.now(), bytes) : undefined);
    },
    inputLength() {
      return inputBytes;
    },
    takeInput(length) {
      const all = new Uint8Array(inputBytes);
      let at = 0;
      for (const bytes of input) {
        all.set(bytes, at);
        at += bytes.length;
      }
      input = length < all.length ? [all.slice(length)] : [];
      inputBytes = all.length - Math.min(length, all.length);
      return all.subarray(0, length);
    },
    // Resolves true when keys are waiting, false once timeoutMs has passed (never for -1).
    waitInput(timeoutMs) {
      if (inputBytes > 0) return Promise.resolve(true);
      if (hooks.wait) hooks.wait(timeoutMs);
      return new Promise((resolve) => {
        let timer = null;
        wake = (came) => {
          wake = null;
          if (timer !== null) clearTimeout(timer);
          resolve(came);
        };
        if (timeoutMs >= 0) timer = setTimeout(() => wake(false), timeoutMs);
      });
    },
    file(name) {
      return files.get(name) || {problem: 'not one of the tutorial\'s files'};
    },
    print,
    tell,
    ended(statusCode) {
      if (statusCode === 0) {
        term.write('\x1b[H\x1b[2J\x1b[?25l\r\n  The tutorial has ended; reload the page to start again.');
        tell('The tutorial has ended; reload the page to start again.');
      } else {
        tell((status.textContent ? status.textContent + ' ' : '') +
             'The tutorial has stopped; reload the page to start again.');
      }
      com1Button.disabled = true;
    },
    serialOpen,
    serialSignals,
    serialSetSignals,
    serialWrite,
  };

  const fetched = Promise.all(FILES.map(async (name) => files.set(name, await fetchFile(name))));
  const loaded = createTutor({tutorPage});
  Promise.all([loaded, fetched]).then(([module]) => {
    module.callMain([]);
  }, (e) => tell('The tutorial could not be loaded: ' + e.message));
})();
