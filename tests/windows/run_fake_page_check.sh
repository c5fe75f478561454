#!/usr/bin/env bash
# KestruneRuntime.exe under 64-bit Wine answering its page's bridge calls, end to end: an
# application packed by `kestrune pack` with the stand-in engine (the Windows build's fake
# WebView2LoaderWin64.dll) starts on a display of its own (with_display.sh); the stand-in
# posts the page's calls from a file as the page's kru.js would post them, and logs the
# runtime's replies. The replies are checked, and what they did is looked at from outside:
# the caption on the X window, the value in Wine's registry, the file on disk.
#   run_fake_page_check.sh <source root> <windows build folder> <kestrune>
set -uo pipefail
root=$1
build=$2
kestrune=$3
source "${0%/*}/wine_display_env.sh"

work=$(mktemp -d /tmp/kru-fake-page.XXXXXX)
app=
# KRU_FAKE_PAGE_KEEP=1 keeps the run's folder (page, log, packed application) to look at.
trap '[ -n "$app" ] && kill $app 2>/dev/null; "$wineserver" -k 2>/dev/null;
      "$wineserver" -w 2>/dev/null; [ -n "${KRU_FAKE_PAGE_KEEP:-}" ] || rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

mkdir -p "$work/project/app" "$work/files"
printf '[App]\nID=kru.wine.page.%s\nName=Fake Page\nDirName=app\n' "$$" >"$work/project/kru.ini"
echo '<!doctype html><title>Fake Page</title><p>Hello' >"$work/project/app/index.html"
"$kestrune" pack "$work/project" -o "$work/FakePage.exe" \
  --runtime "$build/bin/KestruneRuntime.exe" \
  --loader "$build/bin/WebView2LoaderWin64.dll" >"$work/pack.log" 2>&1 || {
  cat "$work/pack.log" >&2
  exit 1
}

# The page's calls, one message each; uuid N is 00000000-0000-4000-8000-0000000000NN.
# Wine shows the Linux root as drive Z:; in JSON text each backslash is doubled.
work_json=$(printf 'Z:%s' "$work" | sed 's|/|\\\\|g')
files="$work_json\\\\files"
key='Software\\KestruneFakePageCheck'
title='Fenêtre ✓ Ωmega'
text='Grüße, 世界 ✓'
uuid() { printf '00000000-0000-4000-8000-0000000000%02d' "$1"; }
call() { printf '{"id":%s,"uuid":"%s","data":%s}\n' "$2" "$(uuid "$1")" "$3"; }
{
  call 1 10001 '{}'
  call 2 50005 '{}'
  call 3 60006 "{\"title\":\"$title\"}"
  call 4 60005 '{}'
  call 5 60010 '{"left":40,"top":30,"width":640,"height":480}'
  call 6 60009 '{}'
  call 7 13001 "{\"key\":\"$key\",\"name\":\"Greeting\",\"value\":\"$text\"}"
  call 8 13002 "{\"key\":\"$key\",\"name\":\"Greeting\"}"
  call 9 40002 "{\"dirPath\":\"$files\\\\notes\"}"
  call 10 30003 "{\"filePath\":\"$files\\\\notes\\\\größe.txt\",\"contents\":\"$text\"}"
  call 11 30005 "{\"filePath\":\"$files\\\\notes\\\\größe.txt\"}"
  call 12 40004 "{\"dirPath\":\"$files\",\"fileMask\":\"*.txt\",\"allDirs\":true}"
  call 13 70003 '{"command":"cmd /c echo hi"}'
  call 14 99999 '{}'
  call 15 30005 '{}'
} >"$work/page.jsonl"

export KRU_FAKE_WEBVIEW2_PAGE="Z:$work/page.jsonl" KRU_FAKE_WEBVIEW2_LOG="Z:$work/page.log"
"$wine" "$work/FakePage.exe" first "zweites Ärgument ✓" >"$work/run.log" 2>&1 &
app=$!

# The reply to call $1, "" while there is none.
reply() { grep -F "\"uuid\": \"$(uuid "$1")\"" "$work/page.log" 2>/dev/null | head -n1; }
for _ in $(seq 600); do
  [ -n "$(reply 15)" ] && [ -n "$(reply 13)" ] && break
  kill -0 $app 2>/dev/null || break
  sleep 0.1
done
expect() {
  local n=$1 want=$2 got
  # The listing joins the names below the folder asked for with "/" (as on Linux), which
  # Windows takes as well: either separator is right.
  got=$(reply "$n" | sed 's|\\/|\\\\|g')
  [ "$got" = "json: {\"uuid\": \"$(uuid "$n")\", \"success\": $want}" ] ||
    fail "call $n: expected success $want, got: ${got:-no reply}"
}
# The reply's text gives every character beyond ASCII as \uXXXX, and "/" as "\/".
title_json='Fen\u00EAtre \u2713 \u03A9mega'
text_json='Gr\u00FC\u00DFe, \u4E16\u754C \u2713'
expect 1 'true, "result": "2025.20"'
expect 2 "true, \"result\": [\"$work_json\\\\FakePage.exe\",\"first\",\"zweites \\u00C4rgument \\u2713\"]"
expect 3 'true, "result": true'
expect 4 "true, \"result\": \"$title_json\""
expect 5 'true, "result": true'
expect 6 'true, "result": {"top": 30, "left": 40, "width": 640, "height": 480}'
expect 7 'true, "result": true'
expect 8 "true, \"result\": \"$text_json\""
expect 9 'true, "result": true'
expect 10 'true, "result": true'
# What was written: the text and its line's end (the mark is left out).
expect 11 "true, \"result\": \"$text_json\\r\\n\""
expect 12 "true, \"result\": [\"$files\\\\notes\\\\gr\\u00F6\\u00DFe.txt\"]"
expect 13 'true, "result": "hi\r\n"'
[ -z "$(reply 14)" ] || fail "call 14 of no function got a reply: $(reply 14)"
expect 15 'false, "result": "Missing filePath"'

# What the calls did, seen from outside.
if window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) &&
  [ -n "$window" ]; then
  # window.setSize set the frame at 40,30, 640 by 480: the X window shows what lies inside.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X" -ge 40 ] && [ "$Y" -ge 30 ] && [ "$WIDTH" -le 640 ] && [ "$WIDTH" -ge 600 ] &&
    [ "$HEIGHT" -le 480 ] && [ "$HEIGHT" -ge 400 ] ||
    fail "the window's client is ${WIDTH}x$HEIGHT at $X,$Y for a frame of 640x480 at 40,30"
  # Closing the window asks the page first: the runtime runs the page's close handler.
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  xdotool key --window "$window" alt+F4
  for _ in $(seq 100); do
    grep -qxF 'script: kru.events.onCloseQuery();' "$work/page.log" && break
    sleep 0.1
  done
  grep -qxF 'script: kru.events.onCloseQuery();' "$work/page.log" ||
    fail "closing the window did not ask the page"
else
  fail "no X window named \"$title\": $(xdotool search --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
fi
# A text file is written in UTF-8 with its mark, lines ending in CR LF.
cmp -s "$work/files/notes/größe.txt" <(printf '\xEF\xBB\xBF%s\r\n' "$text") ||
  fail "the text file holds: $(od -c "$work/files/notes/größe.txt" 2>&1 | head -n3)"
# reg.exe exports in UTF-16, where the value is whole (its console output is not).
"$wine" reg export 'HKCU\Software\KestruneFakePageCheck' "Z:$work/value.reg" /y \
  >"$work/reg.log" 2>&1
iconv -f UTF-16 -t UTF-8 "$work/value.reg" 2>/dev/null | tr -d '\r' |
  grep -qxF "\"Greeting\"=\"$text\"" ||
  fail "the registry holds: $(cat "$work/reg.log"; iconv -f UTF-16 -t UTF-8 "$work/value.reg")"
"$wine" reg delete 'HKCU\Software\KestruneFakePageCheck' /f >/dev/null 2>&1

if [ $failed != 0 ]; then
  echo "--- the page's log:" >&2
  cat "$work/page.log" >&2
  echo "--- the runtime's output:" >&2
  tail -n 20 "$work/run.log" >&2
fi
[ $failed = 0 ] && echo "The packed runtime answered its page's calls under Wine"
exit $failed
