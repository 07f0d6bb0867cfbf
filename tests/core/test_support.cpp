/*
 * Gives the core tests scratch state that undoes itself: a temporary folder removed with its
 * object, a $WINEPREFIX restored on scope exit, and one catalogue shared by all tests and emptied
 * between them. RunProgram forks, sends the child's output to files in its own TempDir, waits, and
 * reads them back once the child has ended. WaitUntilSettled sleeps to an absolute time derived
 * from the newest file timestamp, so time already passed counts toward the wait.
 */
#include "core/test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace wexo::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "wexo-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, which is why the writable buffer is passed and m_path is
  // taken from it afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when the folder is gone or cannot
  // be removed.
  std::filesystem::remove_all(m_path, ec);
}

ScopedWinePrefix::ScopedWinePrefix(const std::string& prefix) {
  const char* old = std::getenv("WINEPREFIX");
  // m_had tells an unset variable from an empty one, so the destructor unsets it rather than
  // setting it to empty.
  m_had = old != nullptr;
  if (m_had) m_old = old;
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
}

ScopedWinePrefix::~ScopedWinePrefix() {
  if (m_had)
    ::setenv("WINEPREFIX", m_old.c_str(), 1);
  else
    ::unsetenv("WINEPREFIX");
}

SceneryCatalogue& TestCatalogue() {
  static SceneryCatalogue catalogue;
  return catalogue;
}

void EmptyTestCatalogue() {
  FreeCatalogue(TestCatalogue());
  ResetCatalogue(TestCatalogue());
}

formats::CatalogueEntry NumberedEntry(uint32_t n, std::string name) {
  return formats::CatalogueEntry{{0x10000000u + n, 0x20000000u + n, 0x30000000u + n, 0x40000000u + n}, std::move(name)};
}

std::string FoundName(const formats::CatalogueEntry& e) {
  const char* name = FindSceneryFileName(TestCatalogue(), e.guid);
  return name ? name : "(none)";
}

void WaitUntilSettled(const std::vector<std::string>& hostPaths) {
  // Starts at zero and skips files that cannot be stat'ed, so with none present the deadline lies
  // in the past and the sleep returns at once.
  struct timespec latest = {0, 0};
  for (const std::string& path : hostPaths) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    for (const struct timespec& t : {st.st_mtim, st.st_ctim})
      if (t.tv_sec > latest.tv_sec || (t.tv_sec == latest.tv_sec && t.tv_nsec > latest.tv_nsec)) latest = t;
  }
  // A little past 2 seconds, for filesystems whose clock ticks coarsely.
  struct timespec until = {latest.tv_sec + 2, latest.tv_nsec + 100000000};
  // Carries nanoseconds over: 950000000 plus 100000000 is 1050000000, giving one more second and
  // 50000000.
  if (until.tv_nsec >= 1000000000) {
    ++until.tv_sec;
    until.tv_nsec -= 1000000000;
  }
  // With an absolute deadline, resuming after an interrupted sleep does not lengthen the wait.
  while (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
}

void WaitUntilPairSettled(const std::string& hostFolder) {
  WaitUntilSettled({hostFolder + "/INDEX_FILE", hostFolder + "/STR_INDEX"});
}

namespace {
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const ProgramLimit* limit) {
  TempDir io;
  const std::string outPath = io / "out", errPath = io / "err";
  // Copies, because execve takes non-const char pointers; argv and envp point into these vectors
  // and stay valid while they are left unchanged.
  std::vector<std::string> all = {program}, vars = env;
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  ProgramRun r;
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    const int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // In the child, before exec: any failed setup ends it with 127, the same status as a failed
    // execve.
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(127);
    if (limit) {
      const rlimit l = {rlim_t(limit->bytes), rlim_t(limit->bytes)};
      if (::setrlimit(limit->resource, &l) != 0) ::_exit(127);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  // A child that did not exit by itself gives -1; the output files are read while io still exists.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = ReadWhole(outPath);
  r.err = ReadWhole(errPath);
  return r;
}

std::string OpenPairMessage(const WinePrefix& prefix, const std::string& simFolder, FacilityIndex& index) {
  const Result<void> opened = OpenIndexPair(prefix, simFolder, index);
  return opened ? std::string() : IndexOpenMessage(opened.failure(), MessageForm::kErrorBox);
}

}  // namespace wexo::testing
