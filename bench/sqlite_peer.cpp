// The peer of the FIND benchmark: the same keys looked up in sqlite3
// through one prepared statement, as a program using sqlite3 would.
//
//   vx_sqlite_peer find DB KEYS   each line of KEYS is a whole key or a
//                                 prefix; the first key in order that
//                                 starts with it is looked up in table t
//                                 (column key, indexed) of DB
//
// Prints "sqlite_find seconds", the time of the lookups alone.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The smallest text greater than every text starting with `prefix`.
std::string afterPrefix(std::string prefix) {
  while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
  if (!prefix.empty()) prefix.back() = char(prefix.back() + 1);
  return prefix;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "find") {
    std::fprintf(stderr, "usage: vx_sqlite_peer find DB KEYS\n");
    return 2;
  }
  std::vector<std::string> keys;
  std::ifstream in(argv[3]);
  for (std::string line; std::getline(in, line);) keys.push_back(line);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "vx_sqlite_peer: cannot open %s\n", argv[2]);
    return 1;
  }
  sqlite3_stmt* st = nullptr;
  const char* sql = "SELECT rowid FROM t WHERE key >= ?1 AND key < ?2 ORDER BY key LIMIT 1";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "vx_sqlite_peer: %s\n", sqlite3_errmsg(db));
    return 1;
  }
  std::vector<std::string> upper;
  for (const std::string& k : keys) upper.push_back(afterPrefix(k));
  int found = 0;
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < keys.size(); ++i) {
    sqlite3_bind_text(st, 1, keys[i].data(), int(keys[i].size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, upper[i].data(), int(upper[i].size()), SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) ++found;
    sqlite3_reset(st);
  }
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (found != int(keys.size())) {
    std::fprintf(stderr, "vx_sqlite_peer: found %d of %zu\n", found, keys.size());
    return 1;
  }
  std::printf("sqlite_find %.3f\n", t);
  return 0;
}
