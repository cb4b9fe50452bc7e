// Plain runs against the row-by-row lockstep: curves on one grid written
// with every kind of row the runs take or leave (Y of other shapes and
// decimals, ties, signed zeros, long texts, X written otherwise, CR LF,
// trailing cells, decimal commas), long enough to cross many read buffers; both ways must
// write the same bytes or refuse with the same line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "envelope/envelope_merge.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  bool ok = false;
  std::string error;
  std::string bytes;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Outcome& r) {
  return o << (r.ok ? "written, " : "refused: " + r.error + ", ") << r.bytes.size() << " bytes";
}

class EnvelopePlainRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("envelope-run-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the curves and merges them with and without plain runs.
  void expect_same(const std::string& name, const std::vector<std::string>& curves) {
    envelope_options o;
    for (size_t i = 0; i < curves.size(); ++i) {
      const fs::path path = dir_ / (name + "-" + std::to_string(i + 1) + ".csv");
      std::ofstream(path, std::ios::binary) << curves[i];
      o.curves.push_back(path.string());
    }
    const Outcome with_runs = merge(o, true), lockstep = merge(o, false);
    EXPECT_EQ(with_runs, lockstep) << name;
  }

  Outcome merge(envelope_options o, bool runs) {
    o.plain_runs = runs;
    o.output = (dir_ / (runs ? "runs.csv" : "lockstep.csv")).string();
    fs::remove(o.output);
    Outcome r;
    r.ok = envelope_merge(o, r.error);
    if (r.ok) {
      std::ifstream in(o.output, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      r.bytes = bytes.str();
    }
    return r;
  }

  fs::path dir_;
};

// Y texts of the kinds runs meet: the bulk shape, other shapes, other
// decimals, signed zeros, long texts.
const char* const y_texts[] = {"-25.31", "-35.56", "-25.31", "-5.31", "-105.31", "12.50",
                               "7",      "-7",     "-0.00",  "0.00",  "+3.10",   "-25.3",
                               "-52.4512345",      "99.99",  "-99.99", ".5",     "-25.310"};

// `count` curves (four unless said) of `rows` rows on one grid, each row's Y drawn at random from
// y_texts (mostly the bulk shape), with `tweak` changing a curve's bytes.
std::vector<std::string> curves(unsigned seed, int rows, int bulk_percent,
                                void (*tweak)(std::vector<std::string>&, int row, std::mt19937&),
                                int count = 4) {
  std::mt19937 rng(seed);
  std::vector<std::string> out(count);
  for (int row = 0; row < rows; ++row) {
    std::vector<std::string> lines(count);
    const std::string x = std::to_string(30000000 + row * 970);
    for (int k = 0; k < count; ++k) {
      char y[16];
      if (static_cast<int>(rng() % 100) < bulk_percent)
        std::snprintf(y, sizeof y, "-%02u.%02u", static_cast<unsigned>(20 + rng() % 70),
                      static_cast<unsigned>(rng() % 100));
      else
        std::snprintf(y, sizeof y, "%s", y_texts[rng() % std::size(y_texts)]);
      lines[k] = x + "," + y + "\n";
    }
    if (tweak) tweak(lines, row, rng);
    for (int k = 0; k < count; ++k) out[k] += lines[k];
  }
  return out;
}

TEST_F(EnvelopePlainRun, WritesWhatTheLockstepWrites) {
  // Mostly one shape, then half, then little of it: runs start and stop.
  expect_same("bulk", curves(1, 30000, 98, nullptr));
  expect_same("mixed", curves(2, 20000, 50, nullptr));
  expect_same("rare", curves(3, 5000, 5, nullptr));
  // Two curves, three, and more than four.
  expect_same("two", curves(14, 8000, 90, nullptr, 2));
  expect_same("three", curves(15, 8000, 90, nullptr, 3));
  expect_same("seven", curves(16, 8000, 90, nullptr, 7));
  // Ties: every curve's Y the same text.
  expect_same("ties", curves(4, 5000, 100, [](std::vector<std::string>& l, int, std::mt19937&) {
                for (auto& line : l) line = l[0];
              }));
  // X written otherwise in one curve now and then (same value, other text).
  expect_same("x text", curves(5, 10000, 95, [](std::vector<std::string>& l, int row, std::mt19937&) {
                if (row % 97 == 0) l[2].insert(l[2].find(','), ".0");
              }));
  // CR LF in one curve; trailing cells in another.
  expect_same("line ends", curves(6, 10000, 95, [](std::vector<std::string>& l, int, std::mt19937&) {
                l[1].insert(l[1].size() - 1, "\r");
                l[3].insert(l[3].size() - 1, ",dBm,");
              }));
  // Decimal commas beside semicolons, written with points.
  std::vector<std::string> comma = curves(18, 10000, 90, nullptr);
  for (auto& c : comma)
    for (char& ch : c) ch = ch == ',' ? ';' : ch == '.' ? ',' : ch;
  expect_same("decimal comma", comma);
  // A header line and a first row as the readers take them.
  std::vector<std::string> headed = curves(7, 3000, 90, nullptr);
  for (auto& c : headed) c = "Freq,Amp\n" + c;
  expect_same("header", headed);
}

TEST_F(EnvelopePlainRun, RefusesWhereTheLockstepRefuses) {
  // X that falls in every curve alike (to fewer digits, and to as many:
  // the run compares X of one shape as text), then in one of them.
  expect_same("falls", curves(8, 12000, 95, [](std::vector<std::string>& l, int row, std::mt19937&) {
                if (row == 9000)
                  for (auto& line : l) line = "100" + line.substr(line.find(','));
              }));
  expect_same("falls in shape", curves(13, 12000, 95, [](std::vector<std::string>& l, int row, std::mt19937&) {
                if (row == 9000)
                  for (auto& line : l) line = "30097000" + line.substr(line.find(','));
              }));
  expect_same("falls later", curves(9, 12000, 95, [](std::vector<std::string>& l, int row, std::mt19937&) {
                if (row == 9000) l[3] = "100" + l[3].substr(l[3].find(','));
              }));
  // Another X in one curve; a curve that ends early; a Y that is no number
  // but has the bulk's length and point.
  expect_same("x differs", curves(10, 12000, 95, [](std::vector<std::string>& l, int row, std::mt19937&) {
                if (row == 7000) l[2] = "30000001" + l[2].substr(l[2].find(','));
              }));
  std::vector<std::string> short_one = curves(11, 12000, 95, nullptr);
  short_one[1].resize(short_one[1].size() / 2);
  short_one[1].resize(short_one[1].rfind('\n') + 1);
  expect_same("ends early", short_one);
  expect_same("not a number", curves(12, 12000, 95, [](std::vector<std::string>& l, int row, std::mt19937&) {
                if (row == 8000) l[1] = l[1].substr(0, l[1].find(',')) + ",-2x.51\n";
              }));
  expect_same("not a number first", curves(17, 12000, 100, [](std::vector<std::string>& l, int row, std::mt19937&) {
                if (row == 8000) l[0] = l[0].substr(0, l[0].find(',')) + ",-2x.51\n";
              }));
}

}  // namespace
