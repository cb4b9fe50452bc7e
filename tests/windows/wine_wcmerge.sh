#!/bin/sh
# wcmerge.exe under Wine as the Linux tests start wcmerge: Linux absolute
# paths among the arguments are given as Wine's Z: drive shows them.
#   WC_WINDOWS_EXE=/path/to/wcmerge.exe wine_wcmerge.sh [arguments]
for arg; do
  shift
  case $arg in
    /*) arg="Z:$(printf '%s' "$arg" | tr / '\\')" ;;
  esac
  set -- "$@" "$arg"
done
exec "${WC_WINE:-wine}" "$WC_WINDOWS_EXE" "$@"
