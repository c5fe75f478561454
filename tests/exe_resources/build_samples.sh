#!/usr/bin/env bash
# Builds the Windows sample executables the resource editor is tested on, with mingw-w64:
#   sample.exe          MAINICON group (two images) and a version block, stripped
#   sample_debug.exe    the same, not stripped (debug sections follow the resources)
#   sample_last.exe     the same, stripped and without relocations: the resources come last
#   sample_noicon.exe   an icon group under another name, and a version block
#   sample_noversion.exe  MAINICON only
# Usage: build_samples.sh SOURCE_DIR OUTPUT_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
cd "$out"
# Two tiny images (PNG inside ICO), made without any external picture.
convert -size 16x16 xc:'#ff0000' old16.png
convert -size 32x32 xc:'#00ff00' old32.png
icotool -c -o old.ico old16.png old32.png

cat > version.rc <<'RC'
1 VERSIONINFO
FILEVERSION 1,0,0,0
PRODUCTVERSION 1,0,0,0
FILEOS 0x40004
FILETYPE 0x1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Old Company Name Padding Padding"
      VALUE "FileDescription", "Old description with room to spare"
      VALUE "FileVersion", "1.0.0.0"
      VALUE "InternalName", "sample"
      VALUE "LegalCopyright", "Copyright (C) Old Holder Padding Padding"
      VALUE "OriginalFileName", "sample.exe"
      VALUE "ProductName", "Old Product Name Padding Padding"
      VALUE "ProductVersion", "1.0.0.0"
      VALUE "Comments", "Old comments with plenty of room for new text"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
RC
printf 'MAINICON ICON "old.ico"\n#include "version.rc"\n' > main.rc
printf 'OTHERICON ICON "old.ico"\n#include "version.rc"\n' > other.rc
printf 'MAINICON ICON "old.ico"\n' > noversion.rc

cc=x86_64-w64-mingw32-gcc
rc=x86_64-w64-mingw32-windres
build() {  # name rcfile [flags...]
  local name=$1 rcfile=$2
  shift 2
  "$rc" "$rcfile" -O coff -o "$name.res"
  "$cc" -O1 "$@" -o "$name.exe" "$src/sample.c" "$name.res"
}
build sample main.rc -s
build sample_debug main.rc -g
build sample_last main.rc -s -Wl,--disable-reloc-section
build sample_noicon other.rc -s
build sample_noversion noversion.rc -s
