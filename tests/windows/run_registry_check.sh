#!/usr/bin/env bash
# The Win32 registry store and Wine's own reg.exe see the same registry: a value the store
# writes is listed by `reg query`, one `reg add` writes is read by the store (a REG_EXPAND_SZ,
# as written). Under 64-bit Wine in the prefix of run_core_tests.sh, on a key of its own below
# HKEY_CURRENT_USER\Software\KestruneTests that is deleted afterwards.
#   run_registry_check.sh <source root> <build folder>
set -uo pipefail
root=$1
build=$2
source "${0%/*}/wine_env.sh"
# Arguments reach the programs as UTF-8; reg.exe writes to a pipe in the OEM code page of
# this locale, 437.
export LC_ALL=C.UTF-8

key="Software\\KestruneTests\\reg-check-$$-$RANDOM"
tool=$build/bin/kru_win32_registry_tool.exe
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

data='caf\u00e9 %HOME% "quoted" & more'
data=$(printf '%b' "${data//\\u00e9/\\xc3\\xa9}")
"$wine" "$tool" write "$key" Written "$data" || fail "the store did not write"
listed=$("$wine" reg query "HKCU\\$key" /v Written | iconv -f CP437 -t UTF-8 | tr -d '\r')
grep -qF "Written    REG_SZ    $data" <<<"$listed" ||
  fail "reg query does not list the store's value as written: $listed"

"$wine" reg add "HKCU\\$key\\Sub" /v FromReg /t REG_EXPAND_SZ /d '%SystemRoot%\x' /f >/dev/null ||
  fail "reg add failed"
read_back=$("$wine" "$tool" read "$key\\SUB" fromreg | tr -d '\r')
[ "$read_back" = 'REG_EXPAND_SZ %SystemRoot%\x' ] ||
  fail "the store read reg add's value as: $read_back"

"$wine" reg delete "HKCU\\$key" /f >/dev/null || fail "reg delete failed"
[ $failed = 0 ] && echo "The store and reg.exe agree"
exit $failed
