# Sourced by deb_test and tarball_test: an installed native pixnab prints its
# help screen and captures an Xvfb display of a known colour.
#
# check_installed PROGRAM GOLDEN_DIR WORK_DIR
#   Runs PROGRAM -h and PROGRAM -o shot on the display of start_xvfb
#   (scripts/lib/session.sh, started by the caller, its root painted
#   #336699 with xsetroot) and calls fail for every difference.

# 32-bit little-endian numbers of a file at an offset.
u32() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
s32() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }

check_installed() {
  local program=$1 golden=$2 work=$3 shot offset
  "$program" -h >"$work/help.out" </dev/null || fail "$program -h exited non-zero"
  cmp -s "$work/help.out" "$golden/help.txt" || fail "$program -h does not print the help screen"
  shot=$work/shot-$(echo "$program" | tr /. __)
  rm -f "$shot.bmp"
  "$program" -o "$shot" </dev/null >"$work/capture.out" || fail "$program -o shot exited non-zero"
  if [ ! -f "$shot.bmp" ]; then
    fail "$program wrote no $shot.bmp: $(cat "$work/capture.out")"
    return
  fi
  [ "$(head -c 2 "$shot.bmp")" = BM ] || fail "$shot.bmp is not a BMP file"
  [ "$(s32 "$shot.bmp" 18)x$(s32 "$shot.bmp" 22)" = 320x200 ] ||
    fail "$shot.bmp is $(s32 "$shot.bmp" 18)x$(s32 "$shot.bmp" 22), not the screen's 320x200"
  [ "$(u32 "$shot.bmp" 2)" = "$(stat -c %s "$shot.bmp")" ] || fail "$shot.bmp is not as long as its header says"
  offset=$(u32 "$shot.bmp" 10)
  [ "$(od -An -t x1 -j "$offset" -N 3 "$shot.bmp" | tr -d ' ')" = 996633 ] ||
    fail "$shot.bmp's first pixel is not the root's colour"
}

# The libraries an ELF file needs, one per line.
needed_libraries() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

# Whether an ELF file has been stripped of its symbols and debugging
# information.
# The sections read whole first: grep -q stops at the first match, and
# readelf, still writing, would end on SIGPIPE, which pipefail counts.
is_stripped() {
  local sections
  sections=$(readelf -S -W "$1") || return 1
  ! grep -qE ' \.(symtab|debug_[a-z]+) ' <<<"$sections"
}
