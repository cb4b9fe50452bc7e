// Test helper: stands in for the programs the report runs, by the name it
// is copied under.
//   gnuplot.exe  answers --version; given a script, prints 25 small SVG
//                pictures (the most one run draws).
//   msedge.exe, chrome.exe  print to PDF: the arguments after the program,
//                one a line, go to the file WC_FAKE_ARGS names, and the
//                file of --print-to-pdf=PATH gets a line "%PDF-1.4 <name>".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string name = argv[0];
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (name.rfind("gnuplot", 0) == 0) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::puts("gnuplot 5.4");
      return 0;
    }
    for (int i = 0; i < 25; ++i) std::puts("<svg>drawn</svg>");
    return 0;
  }
  const char* args_file = std::getenv("WC_FAKE_ARGS");
  if (args_file != nullptr) {
    if (std::FILE* f = std::fopen(args_file, "wb")) {
      for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
      std::fclose(f);
    }
  }
  const char* const option = "--print-to-pdf=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], option, std::strlen(option)) != 0) continue;
    std::FILE* pdf = std::fopen(argv[i] + std::strlen(option), "wb");
    if (pdf == nullptr) return 1;
    std::fprintf(pdf, "%%PDF-1.4 %s\n", name.c_str());
    std::fclose(pdf);
    return 0;
  }
  return 1;
}
