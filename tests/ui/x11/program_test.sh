#!/usr/bin/env bash
# The real program on a display: the docked toolbar reserves its height, and a terminate request
# from the terminal ends the program through its normal shutdown.
# Usage (under tests/support/with-xvfb):
#   program_test.sh <voxmere> <data directory> <capture tool> <artifacts directory>
#                   [Vosk test model generator]
# With a sound server (tests/support/with-pulseaudio) and the generated tiny Vosk model in place
# of the configured one, the recognizer gets ready and the microphone opens, as in real use.
set -uo pipefail
program=$1
capture=$3
artifacts=$4
work=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$2" "$work/data"
if [ -n "${5:-}" ]; then
  /usr/bin/python3 "$5" "$work/data/models/vosk-model-small-en-us-0.15"
fi
cd "$work"
"$program" --data_dir "$work/data" >out.log 2>&1 &
pid=$!

fail() {
  echo "program_test: $*" >&2
  cat out.log >&2
  exit 1
}

for _ in $(seq 200); do
  grep -q "X11: WM_TIMER for primary window show" out.log && break
  sleep 0.05
done
grep -q "X11: WM_TIMER for primary window show" out.log || fail "the toolbar was not shown"
area=""
for _ in $(seq 100); do
  area=$(xprop -root _NET_WORKAREA)
  [[ "$area" == *"= 0, 48, 1920, 1032"* ]] && break
  sleep 0.05
done
[[ "$area" == *"= 0, 48, 1920, 1032"* ]] || fail "work area not reduced by the toolbar: $area"

# The microphone starts off; its image must be on the button before the picture is kept.
for _ in $(seq 100); do
  grep -q "X11: updateGeometry using height=48" out.log && break
  sleep 0.05
done
sleep 0.3
mkdir -p "$artifacts"
"$capture" "$artifacts/program-toolbar.png" || fail "could not capture the screen"

kill -TERM $pid
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"
grep -q "UI: X11 UI finished with code: 0" out.log || fail "the window loop did not end"
grep -q "^Done$" out.log || fail "the supervisor did not finish"
echo "program_test: ok"
