#include "base/command_options.h"

#include <CLI/CLI.hpp>
#include <map>

namespace {

// The option's name in messages: its first long name, else its short one.
std::string shown_name(std::string_view names) {
  std::string first;
  for (size_t start = 0; start <= names.size();) {
    const size_t comma = std::min(names.find(',', start), names.size());
    const std::string_view name = names.substr(start, comma - start);
    if (name.substr(0, 2) == "--") return std::string(name);
    if (first.empty()) first = name;
    start = comma + 1;
  }
  return first;
}

}  // namespace

bool command_options_read(int argc, char** argv, std::span<const command_option_spec> specs,
                          std::vector<command_option_given>& given, std::string& error) {
  CLI::App app;
  app.set_help_flag();  // each command prints its own help text
  app.allow_extras();   // unknown options are reported below, in our words
  std::map<const CLI::Option*, int> index;
  for (size_t i = 0; i < specs.size(); ++i) {
    const command_option_spec& s = specs[i];
    CLI::Option* o = nullptr;
    if (s.kind == command_option_kind::flag) {
      o = app.add_flag(std::string(s.names));
    } else {
      o = app.add_option(std::string(s.names));
      // Files: none is refused below, so that the next option is never
      // taken for a file (CLI11 takes a minimum of values whatever they are).
      if (s.kind == command_option_kind::files)
        o->expected(0, CLI::detail::expected_max_vector_size)->allow_extra_args(true);
      else
        o->expected(1)->allow_extra_args(false);
    }
    o->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    index[o] = static_cast<int>(i);
  }
  std::vector<std::string> argument_values;
  CLI::Option* arguments = app.add_option("arguments", argument_values)
                               ->expected(0, CLI::detail::expected_max_vector_size);
  arguments->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ArgumentMismatch& e) {
    // "--title: 1 required TEXT missing": the option named before the colon.
    const std::string what = e.what();
    const std::string name = what.substr(0, what.find(':'));
    error = name + " needs a value";
    for (const auto& [o, i] : index)
      if (o->check_name(name))
        error = shown_name(specs[i].names) + " needs " + std::string(specs[i].needs);
    return false;
  } catch (const CLI::ParseError& e) {
    // A flag given a value ("--pdf=x").
    const std::string what = e.what();
    const size_t at = what.find(": ");
    const std::string rest = at == std::string::npos ? what : what.substr(at + 2);
    error = rest.substr(0, rest.find(" = ")) + " takes no value";
    return false;
  }
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") continue;
    error = "unknown option " + extra.substr(0, extra.find('='));
    return false;
  }
  given.clear();
  std::map<const CLI::Option*, size_t> taken;
  for (const CLI::Option* o : app.parse_order()) {
    const size_t n = taken[o]++;
    if (n >= o->results().size()) continue;
    if (o == arguments) {
      given.push_back({-1, o->results()[n]});
      continue;
    }
    const int i = index.at(o);
    const command_option_spec& s = specs[i];
    if (s.kind == command_option_kind::once && n > 0) {
      error = shown_name(s.names) + " may be given only once";
      return false;
    }
    // "--curves" with no file (or "--curves="): the flag's empty value.
    if (s.kind == command_option_kind::files && o->results()[n].empty()) {
      error = shown_name(s.names) + " needs " + std::string(s.needs);
      return false;
    }
    if (s.kind == command_option_kind::flag) {
      // A flag's result is its value: "true" when none was written.
      const std::string& v = o->results()[n];
      if (v != "true") {
        error = shown_name(s.names) + " takes no value";
        return false;
      }
      given.push_back({i, ""});
      continue;
    }
    given.push_back({i, o->results()[n]});
  }
  return true;
}
