#!/usr/bin/env bash
# Every program's command line, read by the one reader: --help prints the usage on stdout and
# exits 0; an unknown option is named, with the usage, on stderr, and exits 2; and an option's
# value after '=' is the same value as the word after the option, with the same output, messages
# and exit status.
#
#   command_lines.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
levels=$source/assets/levels
broken=$source/tests/fixtures/levels/unknown_object
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run NAME PROGRAM ARG...: the program's stdout, stderr and status in $scratch/NAME.*
run() {
  local name=$1 program=$2
  shift 2
  (cd "$scratch" && "$build/$program" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err")
  echo $? >"$scratch/$name.status"
}

programs=(nearsight nearsight-sim nearsight-soak nearsight-route nearsight-make-demo
  nearsight-make-tiled nearsight-make-sprites nearsight-make-sounds nearsight-page)

for program in "${programs[@]}"; do
  before=$failures
  run help "$program" --help
  if [ "$(cat "$scratch/help.status")" != 0 ] || ! grep -q "^usage: $program" "$scratch/help.out" ||
    [ -s "$scratch/help.err" ]; then
    fail "$program --help: status $(cat "$scratch/help.status"), stderr: $(cat "$scratch/help.err")"
  fi
  run bogus "$program" --bogus=1
  if [ "$(cat "$scratch/bogus.status")" != 2 ] ||
    ! grep -q "^$program: unknown option \"--bogus\"$" "$scratch/bogus.err" ||
    ! grep -q "^usage: $program" "$scratch/bogus.err" || [ -s "$scratch/bogus.out" ]; then
    fail "$program --bogus=1: status $(cat "$scratch/bogus.status"), stderr: $(cat "$scratch/bogus.err")"
  fi
  [ "$failures" -eq "$before" ] && echo "ok: $program --help, --bogus=1"
done

# PROGRAM|STATUS|ARGS with OPTION=VALUE: the same run with each OPTION=VALUE split in two words
# must give the same stdout, stderr and status, and that status.
cases=(
  "nearsight|2|--levels=$broken"
  "nearsight|2|--windowed --levels=$scratch/nowhere --record=$scratch/run.txt"
  "nearsight-sim|0|--levels=$levels --room=lv1 --frames=3 --trace=- --frame-ms=20 --clock-start=2031-01-01T00:00:00Z"
  "nearsight-sim|1|--check=$source/tests/fixtures/levels/check_own --budget=2000000 --ways=$scratch/ways"
  "nearsight-sim|2|--frames=many"
  "nearsight-soak|2|--levels=$levels --first-room=nowhere --frames=10"
  "nearsight-soak|2|--checkpoints=0"
  "nearsight-route|0|--levels=$levels --room=lv1 --route=$levels/routes/lv1.route"
  "nearsight-route|2|--room=nowhere --route=$levels/routes/lv1.route"
  "nearsight-make-demo|2|--levels=$scratch/nowhere $levels/routes/title.route $scratch/demo.cpp"
  "nearsight-page|2|--input=$scratch/missing.txt --frames=3"
)
for entry in "${cases[@]}"; do
  before=$failures
  IFS='|' read -r program status args <<<"$entry"
  read -r -a joined <<<"$args"
  apart=()
  for arg in "${joined[@]}"; do
    if [[ $arg == --*=* ]]; then
      apart+=("${arg%%=*}" "${arg#*=}")
    else
      apart+=("$arg")
    fi
  done
  run joined "$program" "${joined[@]}"
  run apart "$program" "${apart[@]}"
  if [ "$(cat "$scratch/joined.status")" != "$status" ]; then
    fail "$program ${joined[*]}: status $(cat "$scratch/joined.status"), not $status;" \
      "stderr: $(cat "$scratch/joined.err")"
  fi
  for part in out err status; do
    if ! cmp -s "$scratch/joined.$part" "$scratch/apart.$part"; then
      fail "$program: ${joined[*]} and ${apart[*]} differ in $part:" \
        "$(diff "$scratch/joined.$part" "$scratch/apart.$part" | head -5)"
    fi
  done
  # Nothing to compare if neither said anything.
  if [ ! -s "$scratch/joined.out" ] && [ ! -s "$scratch/joined.err" ]; then
    fail "$program ${joined[*]}: said nothing"
  fi
  [ "$failures" -eq "$before" ] && echo "ok: $program ${joined[*]}"
done

# A flag takes no value, and an option's value may not be left out.
shape_cases=(
  "nearsight-make-tiled|--check takes no value|--check=yes $levels"
  "nearsight-make-sprites|--icons takes no value|--icons=1 $scratch/icons"
  "nearsight-make-sounds|unexpected argument \"b\"|a b"
  "nearsight-make-sounds|missing DIR|"
  "nearsight-make-demo|missing OUT.cpp|$levels/routes/title.route"
  "nearsight-sim|--room needs a room name|--room --frames 3"
  "nearsight|--record needs a file|--record="
)
for entry in "${shape_cases[@]}"; do
  before=$failures
  IFS='|' read -r program message args <<<"$entry"
  read -r -a words <<<"$args"
  run shape "$program" "${words[@]}"
  if [ "$(cat "$scratch/shape.status")" != 2 ] ||
    ! grep -qF "$program: $message" "$scratch/shape.err" ||
    ! grep -q "^usage: $program" "$scratch/shape.err"; then
    fail "$program ${words[*]}: status $(cat "$scratch/shape.status"), stderr: $(cat "$scratch/shape.err")"
  fi
  [ "$failures" -eq "$before" ] && echo "ok: $program ${words[*]}: $message"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
