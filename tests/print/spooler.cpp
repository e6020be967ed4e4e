#include "spooler.h"

#include <winspool.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace spooler {

namespace {

std::string ReadFile(const std::string& unixPath) {
  std::ifstream in(WindowsPath(unixPath).c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& unixPath, const std::string& text) {
  std::ofstream out(WindowsPath(unixPath).c_str(), std::ios::binary);
  out << text;
}

bool Exists(const std::string& unixPath) {
  return GetFileAttributesW(WindowsPath(unixPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder of its own for each run of a script.
std::string NewWorkDir() {
  static std::atomic<int> counter{0};
  CreateDirectoryW(WindowsPath(PRINT_WORK_DIR).c_str(), nullptr);
  const std::string dir = std::string(PRINT_WORK_DIR) + "/" + std::to_string(GetCurrentProcessId()) + "-" +
                          std::to_string(counter++);
  CreateDirectoryW(WindowsPath(dir).c_str(), nullptr);
  // Process ids come round again in a later run over the same build: a
  // left-over result would be taken for this run's.
  for (const char* stale : {"rc", "rc.tmp", "out", "err", "page.ppm"})
    DeleteFileW(WindowsPath(dir + "/" + stale).c_str());
  return dir;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

std::string LastWorkDir;

}  // namespace

std::string Dir() {
  const char* server = std::getenv("CUPS_SERVER");
  if (!server || !*server) return std::string();
  std::string s = server;
  const size_t slash = s.rfind('/');
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

std::string Missing() {
  const std::string needs = "needs the private print spooler of scripts/test.sh: ";
  if (Dir().empty()) return needs + "CUPS_SERVER is not set";
  HANDLE printer = nullptr;
  wchar_t name[] = L"TavikPS";
  if (!OpenPrinterW(name, &printer, nullptr)) return needs + "printer TavikPS is absent";
  ClosePrinter(printer);
  return std::string();
}

std::wstring WindowsPath(const std::string& path) {
  std::wstring out;
  if (!path.empty() && path[0] == '/') out = L"Z:";
  for (char c : path) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::string Shell(const std::string& script, bool* ok, int timeoutMs) {
  if (ok) *ok = false;
  const std::string dir = NewWorkDir();
  const char* server = std::getenv("CUPS_SERVER");
  // Wine hands its own PATH on: name the tools' folders.
  WriteFile(dir + "/script.sh", "export PATH=/usr/sbin:/usr/bin:/sbin:/bin\nexport CUPS_SERVER='" +
                                    std::string(server ? server : "") + "'\ncd '" + dir + "'\n" + script + "\n");
  // Each run clears the folder of the one before: rendered pages are large.
  const std::string previous = LastWorkDir;
  LastWorkDir = dir;
  WriteFile(dir + "/run.sh", (previous.empty() ? std::string() : "rm -rf '" + previous + "'\n") + "/bin/sh '" + dir + "/script.sh' >'" + dir + "/out' 2>'" + dir +
                                 "/err'\necho $? >'" + dir + "/rc.tmp'\nmv '" + dir + "/rc.tmp' '" + dir + "/rc'\n");
  std::wstring cmd = L"/bin/sh " + std::wstring(dir.begin(), dir.end()) + L"/run.sh";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  // A Unix process gives Wine nothing to wait on: its last act is the rc file.
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Exists(dir + "/rc")) {
    if (std::chrono::steady_clock::now() > end) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ok) *ok = Trim(ReadFile(dir + "/rc")) == "0";
  return ReadFile(dir + "/out");
}

int CompletedJobs() { return std::atoi(Shell("lpstat -W completed -o TavikPS | wc -l").c_str()); }
int PendingJobs(const std::string& queue) { return std::atoi(Shell("lpstat -o " + queue + " | wc -l").c_str()); }

bool WaitForCompleted(int count, int timeoutMs) {
  bool ok = false;
  // Rounds until a deadline on the clock: on a busy machine each round
  // takes longer than its pause.
  Shell("end=$(( $(date +%s) + " + std::to_string((timeoutMs + 999) / 1000) +
            " ))\n"
            "while [ \"$(date +%s)\" -le \"$end\" ]; do\n"
            "  [ \"$(lpstat -W completed -o TavikPS | wc -l)\" -ge " +
            std::to_string(count) +
            " ] && [ -z \"$(lpstat -o TavikPS)\" ] && exit 0\n"
            "  sleep 0.05\n"
            "done\nexit 1",
        &ok, timeoutMs + 15000);
  return ok;
}

namespace {

// A text attribute of a job's control file, which holds the job's IPP
// attributes as sent: tag, name length, name, value length, value.
bool ControlAttribute(const std::string& control, const std::string& name, std::string& value) {
  const std::string key = std::string(1, '\0') + static_cast<char>(name.size()) + name;
  const size_t at = control.find(key);
  if (at == std::string::npos || at + key.size() + 2 > control.size()) return false;
  const size_t from = at + key.size();
  const size_t length = static_cast<unsigned char>(control[from]) * 256u + static_cast<unsigned char>(control[from + 1]);
  value = control.substr(from + 2, length);
  return true;
}

}  // namespace

Job LastJob() {
  Job job;
  job.id = std::atoi(Shell("lpstat -W completed -o TavikPS | sed 's/ .*//; s/.*-//' | sort -n | tail -1").c_str());
  if (job.id <= 0) return job;
  char name[16];
  std::snprintf(name, sizeof(name), "/spool/c%05d", job.id);
  // The scheduler writes the file soon after the job's state changes,
  // later when the machine is busy.
  std::string control;
  tavik_test::WaitFor([&] { return !(control = ReadFile(Dir() + name)).empty(); });
  job.found = !control.empty();
  job.hasJobName = ControlAttribute(control, "job-name", job.jobName);
  ControlAttribute(control, "document-name-supplied", job.documentName);
  return job;
}

std::string LastJobPostScript() { return ReadFile(Dir() + "/out.ps"); }

Page RenderLastJob(int dpi) {
  Page page;
  bool ok = false;
  Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(dpi) +
            " -dFirstPage=1 -dLastPage=1 -sOutputFile=page.ppm '" + Dir() + "/out.ps'",
        &ok);
  if (!ok) return page;
  const std::string data = ReadFile(LastWorkDir + "/page.ppm");
  DeleteFileW(WindowsPath(LastWorkDir + "/page.ppm").c_str());
  // P6 <width> <height> <max>, each after blanks or "#" comment lines,
  // then one blank and the RGB bytes.
  size_t at = 0;
  auto token = [&] {
    for (;;) {
      while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
      if (at < data.size() && data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const size_t from = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.substr(from, at - from);
  };
  const std::string magic = token();
  page.width = std::atoi(token().c_str());
  page.height = std::atoi(token().c_str());
  const int maxValue = std::atoi(token().c_str());
  if (magic != "P6" || maxValue != 255) return Page();
  const size_t start = at + 1;
  const size_t bytes = static_cast<size_t>(page.width) * page.height * 3;
  if (data.size() < start + bytes) return Page();
  page.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                  data.begin() + static_cast<std::ptrdiff_t>(start + bytes));
  return page;
}

}  // namespace spooler
