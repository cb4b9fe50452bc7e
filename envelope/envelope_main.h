// The envelope command:
//   wcmerge envelope [--trace N] [--grid same|first|union] [--winner]
//                    [--verbose] CURVE... [-o OUT.CSV]
#pragma once

// argv[0] is "envelope", the rest the command's arguments. Returns 0 when
// the envelope is written; 1 when a file is refused (one line on standard
// error, no output); 2 for a command line it does not understand.
int envelope_main(int argc, char** argv);
