// plain_copy: what an engine run does at the least, as a program of its own,
// for engine_bench to run side by side with kaliven.
//
//   plain_copy [--in-place] LIST
//
// LIST holds one line per destination: the destination's host path and the
// host paths of its source screens, separated by tabs. For every line the
// program chooses one of the sources at random (as a random set does),
// reads it whole and writes it over the destination the way cp does: opened
// with O_TRUNC, written, closed. With --in-place the destination is written
// over from its start and then cut to the new length, as the engine's
// rewrite under a lease does. Exit code 0, or 1 at the first failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

bool ReadWhole(const std::string& path, std::string& contents) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  contents.clear();
  char buffer[8192];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) contents.append(buffer, static_cast<size_t>(got));
  close(fd);
  return got == 0;
}

bool WriteAll(int fd, const std::string& contents) {
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t written = write(fd, contents.data() + done, contents.size() - done);
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

bool WriteOver(const std::string& path, const std::string& contents, bool inPlace) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (inPlace ? 0 : O_TRUNC), 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, contents);
  if (ok && inPlace) {
    struct stat info{};
    ok = fstat(fd, &info) == 0;
    if (ok && info.st_size > static_cast<off_t>(contents.size())) {
      ok = ftruncate(fd, static_cast<off_t>(contents.size())) == 0;
    }
  }
  return close(fd) == 0 && ok;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= line.size()) {
    size_t tab = line.find('\t', start);
    if (tab == std::string::npos) tab = line.size();
    if (tab > start) fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  return fields;
}

}  // namespace

int main(int argc, char** argv) {
  bool inPlace = false;
  const char* listPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--in-place") == 0) {
      inPlace = true;
    } else {
      listPath = argv[i];
    }
  }
  std::string list;
  if (listPath == nullptr || !ReadWhole(listPath, list)) {
    std::fprintf(stderr, "usage: plain_copy [--in-place] LIST\n");
    return 1;
  }
  std::minstd_rand generator(std::random_device{}());
  std::string contents;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::vector<std::string> fields = Fields(list.substr(start, end - start));
    start = end + 1;
    if (fields.size() < 2) continue;
    const std::string& source = fields[1 + generator() % (fields.size() - 1)];
    if (!ReadWhole(source, contents) || !WriteOver(fields[0], contents, inPlace)) {
      std::fprintf(stderr, "plain_copy: %s\n", std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
