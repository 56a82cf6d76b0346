#!/usr/bin/env bash
# The README's first command on a fresh clone of the repository, on a machine that seems
# to lack every package: run_on_fresh_clone.sh SOURCE_DIR WORK_DIR
#
# dpkg-query and apt-get are replaced by stand-ins (first on PATH) that report nothing
# installed and record what they are asked to install; the real tools stay untouched.
# Checks that scripts/run installs exactly what building needs before it configures,
# builds without the tests, and converts a stream with -output=wav:, its exit code 0.
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"

for tool in git lame sox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
if ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  echo "skipped: $source_dir is not a git checkout"
  exit 77
fi

# The committed state, as a user's clone has it.
git clone --quiet --no-hardlinks "$source_dir" "$work/sotto"
git -C "$work/sotto" checkout --quiet "$(git -C "$source_dir" rev-parse HEAD)"

cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$work/apt-get.log"
STUB
# As root the install goes straight to apt-get; otherwise through sudo, stood in too.
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
[ "$1" = -n ] && shift
exec "$@"
STUB
chmod +x "$work/bin/"*

sox -n -r 44100 -c 2 -b 16 "$work/song.wav" synth 1 sine 440 sine 660 gain -3
lame --quiet "$work/song.wav" "$work/song.mp3"

cd "$work"
start=$(date +%s)
if ! PATH="$work/bin:$PATH" sotto/scripts/run -output=wav:x.wav song.mp3 >"$work/run.out" 2>"$work/run.err"; then
  echo "FAIL: scripts/run ended with an error:"
  cat "$work/run.err"
  exit 1
fi
echo "scripts/run built and converted in $(( $(date +%s) - start )) s"

failed=0
fail() { echo "FAIL: $*"; failed=1; }
installed=$(grep -h '^install' "$work/apt-get.log" 2>/dev/null || true)
[ -n "$installed" ] || fail "nothing was installed"
for package in cmake ninja-build g++ libasound2-dev; do
  grep -qw -- "$package" <<<"$installed" || fail "$package was not installed"
done
for package in libgtest-dev lame; do
  grep -qw -- "$package" <<<"$installed" && fail "$package (for the tests) was installed for a plain run"
done
grep -q 'SOTTO_TESTS:BOOL=OFF' sotto/build/release/CMakeCache.txt || fail "the tree was configured with the tests"
[ -s run.out ] && fail "scripts/run wrote to standard output"
header=$(head -c 4 x.wav 2>/dev/null || true)
[ "$header" = RIFF ] || fail "x.wav is not a WAV file"
[ "$(stat -c %s x.wav 2>/dev/null || echo 0)" -gt 100000 ] || fail "x.wav holds less than the stream"
[ $failed -eq 0 ] && echo "the README's first command works on a fresh clone"
exit $failed
