// Topic compile throughput on a topic of the largest size, and the CPU a page needs to show.
#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "content/compile_text.h"
#include "content/topic.h"
#include "frame/frame.h"
#include "testing/fake_session.h"
#include "viewer/viewer.h"

namespace tutor {
namespace {

// 24 pages of 78-column lines with a few codes, as close to the 53000-byte
// block as whole lines allow.
std::string largest_topic() {
  std::string markup = "A topic of full size\n";
  const std::string line =
      "~C1Gates~C0 combine inputs into outputs; a truth table lists every input case.\n";
  const size_t lines_per_page = (TOPIC_BLOCK_SIZE - 100) / 24 / 75;
  for (int page = 0; page < 24; page++) {
    markup +=
        (page % 3 == 2 ? "~S3 " : "~S1 ") + std::string("Page ") + std::to_string(page + 1) + "\n";
    for (size_t i = 0; i < lines_per_page; i++) markup += line;
  }
  return markup;
}

void BM_CompileLargestTopic(benchmark::State& state) {
  FakeSession session;
  const std::string stored = encode_text(largest_topic());
  size_t compiled = 0;
  for (auto _ : state) {
    compile_topic_stored(stored);
    compiled = static_cast<size_t>(text_ptr - doc_base) + 1;
    benchmark::DoNotOptimize(doc_base);
    release_topic();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.size()));
  state.counters["compiled_bytes"] = static_cast<double>(compiled);
}
BENCHMARK(BM_CompileLargestTopic);

// Framing and playing a full S1 page until its command: the work after a key.
void BM_ShowPage(benchmark::State& state) {
  FakeSession session;
  compile_topic_text(largest_topic());
  uint32_t due = 0;
  for (auto _ : state) {
    // Due just after the page's type-ahead discard.
    session.fake.add_keys("r", ++due);
    cur_page = &toc[0];
    draw_page_frame();
    text_ptr = cur_page->text;
    benchmark::DoNotOptimize(play_page());
  }
  release_topic();
}
BENCHMARK(BM_ShowPage);

}  // namespace
}  // namespace tutor

BENCHMARK_MAIN();
