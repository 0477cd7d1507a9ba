// A print spooler of the test's own: a cupsd on a private socket whose one queue writes each job
// to a folder.
#pragma once

#include <string>

namespace e2e {

// How the test queue is set up.
enum class Queue {
  default_queue,  // the default destination, accepting jobs
  not_default,    // a queue, but no default destination
  refusing,       // the default destination, not accepting jobs
  password,       // the default destination, reached over TCP, asks for a password for a job
};

// Starts cupsd with a configuration of its own in a folder under /tmp (the
// folders reachable by the user cupsd runs backends as, the backend folder
// writable by its owner alone). Its queue "e2e" has a backend that writes
// the bytes of job N to jobs/job-N, its title and options beside them.
// Stopped and removed by the destructor.
class TestSpooler {
 public:
  explicit TestSpooler(Queue queue = Queue::default_queue);
  ~TestSpooler();
  TestSpooler(const TestSpooler&) = delete;
  TestSpooler& operator=(const TestSpooler&) = delete;

  // Empty when the spooler runs; else why it could not be started.
  const std::string& problem() const { return problem_; }
  // Whether cupsd is not installed here, so no test can run it.
  static bool missing();
  // The value for CUPS_SERVER: the local socket, or for Queue::password the
  // TCP address on 127.0.0.1 (the local socket lets root in without one).
  const std::string& server() const { return server_; }
  // The bytes of job `n`, waiting for them a generous time; empty when none
  // came.
  std::string job(int n) const;
  // The title and the options of job `n`, as the queue's backend got them
  // (read once its bytes are there).
  std::string job_title(int n) const;
  std::string job_options(int n) const;
  // The names of the job files there are now (not their titles or options).
  std::string job_names() const;
  // Stops cupsd; waits for it to end.
  void stop();
  // The end of cupsd's error log, for failure messages.
  std::string log_tail() const;

 private:
  bool start(Queue queue);

  std::string dir_;
  std::string socket_;
  std::string server_;
  std::string jobs_;
  std::string problem_;
  int pid_ = -1;
};

}  // namespace e2e
