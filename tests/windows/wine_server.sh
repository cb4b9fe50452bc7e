#!/bin/sh
# The tests' Wine server, in WINEPREFIX, kept apart from every test's pipes.
#   wine_server.sh start | stop
# start: a persistent server and Wine's own background programs (services,
# device and RPC hosts), started by one throwaway run, all with their
# standard streams on /dev/null. Started by a test's first wine run
# instead, those programs keep that run's standard error (their unix fd 2)
# open for as long as the server lives, so a test that reads the run's
# output to its end waits until its time limit.
# stop: ends the server and those programs.
case $1 in
  start)
    wineserver -k 2>/dev/null
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    "${WC_WINE:-wine}" cmd.exe /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k 2>/dev/null
    wineserver -w
    ;;
  *) echo "usage: wine_server.sh start|stop" >&2; exit 2 ;;
esac
