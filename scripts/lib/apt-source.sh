# Sourced by scripts (POSIX sh or bash): a Debian source package, fetched
# without touching the machine's apt configuration or package lists.
#
# apt_source PACKAGE TARGET
#   Unpacks Debian's source package PACKAGE, with Debian's patches applied,
#   as the folder TARGET (which must not exist yet; its parent must). The
#   deb-src entries are the machine's own Debian "deb" entries, so the source
#   comes from the archive the binaries came from. They go into a temporary
#   sources list that only this fetch sees (Dir::Etc::SourceList/SourceParts),
#   with its own package lists and cache, so /etc/apt and /var/lib/apt stay
#   as they were, and no root is needed. Everything temporary is removed
#   again, also when the fetch fails or is interrupted. TARGET appears
#   complete or not at all. Needs apt-get and dpkg-dev.
# apt_package PACKAGE SUITE TARGET
#   Unpacks Debian's binary package PACKAGE from the suite that is the
#   machine's Debian release with the suffix SUITE (backports: bookworm's
#   bookworm-backports) as the folder TARGET (dpkg-deb -x: the files, with
#   nothing installed), the same way: a temporary sources list of the
#   machine's own Debian "deb" entries with the suite changed, apt's lists,
#   cache, status and preferences of its own, /etc/apt and /var/lib/apt as
#   they were, no root needed; TARGET complete or not at all.
# apt_etc_state
#   Prints what /etc/apt holds (names, types, modes, link targets, the
#   files' checksums), to compare before and after a step.

apt_etc_state() {
  find /etc/apt -xdev -printf '%p %y %m %l\n' | LC_ALL=C sort
  find /etc/apt -xdev -type f -exec sha256sum {} + | LC_ALL=C sort
}

# The machine's Debian "deb" entries again as "deb-src", one-line entries
# into LIST_FILE and deb822 stanzas into SOURCES_FILE (either may stay empty).
apt_source_entries() {  # LIST_FILE SOURCES_FILE
  _list=/etc/apt/sources.list _parts=/etc/apt/sources.list.d/
  eval "$(apt-config shell _list Dir::Etc::sourcelist/f _parts Dir::Etc::sourceparts/d)"
  for _f in "$_list" "$_parts"*.list; do
    [ -f "$_f" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]].*debian.*\)$/deb-src\1/p' "$_f"
  done >"$1"
  for _f in "$_parts"*.sources; do
    [ -f "$_f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ && /(^|\n)URIs:[^\n]*debian/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$_f"
  done >"$2"
}

# The machine's Debian "deb" entries of its release (the suites without a
# "-" or "/": bookworm, not bookworm-security) with the suite SUFFIX
# appended (bookworm-backports), into LIST_FILE and SOURCES_FILE.
apt_suite_entries() {  # SUFFIX LIST_FILE SOURCES_FILE
  _list=/etc/apt/sources.list _parts=/etc/apt/sources.list.d/
  eval "$(apt-config shell _list Dir::Etc::sourcelist/f _parts Dir::Etc::sourceparts/d)"
  for _f in "$_list" "$_parts"*.list; do
    [ -f "$_f" ] || continue
    sed -n "s/^[[:space:]]*deb\(\([[:space:]][[:space:]]*\[[^]]*\]\)\{0,1\}[[:space:]][[:space:]]*[^[:space:]]*debian[^[:space:]]*[[:space:]][[:space:]]*[a-z][a-z]*\)\([[:space:]].*\)$/deb\1-$1\3/p" "$_f"
  done | LC_ALL=C sort -u >"$2"
  for _f in "$_parts"*.sources; do
    [ -f "$_f" ] || continue
    awk -v suffix="$1" 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ && /(^|\n)URIs:[^\n]*debian/ &&
         match($0, /(^|\n)Suites:[^\n]*/) {
           n = split(substr($0, RSTART, RLENGTH), words, /[[:space:]]+/); suites = ""
           for (i = 1; i <= n; i++)
             if (words[i] ~ /^[a-z]+$/) suites = suites " " words[i] "-" suffix
           if (suites == "") next
           sub(/(^|\n)Suites:[^\n]*/, "\nSuites:" suites)
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb"); sub(/^\n/, ""); print }' "$_f"
  done >"$3"
}

# Within the subshell of apt_source or apt_package, named ME: the temporary
# folders $tmp (apt's sources, lists, cache, status and own temporary files)
# and $work (beside TARGET), both removed again however the subshell ends.
apt_temporary() {  # ME TARGET
  if [ -e "$2" ]; then
    echo "$1: $2 exists already" >&2
    exit 1
  fi
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/$(echo "$1" | tr _ -).XXXXXX") || exit 1
  work=$(mktemp -d "$2.fetch.XXXXXX") || { rm -rf "$tmp"; exit 1; }
  trap 'rm -rf "$tmp" "$work"' EXIT
  trap 'exit 1' HUP INT TERM
  # apt's own temporary files (gpgv's) too, also when it is interrupted.
  TMPDIR=$tmp
  export TMPDIR
  mkdir -p "$tmp/sources.d" "$tmp/preferences.d" "$tmp/lists/partial" \
           "$tmp/cache/archives/partial" || exit 1
  : >"$tmp/status"
  # Downloads as the caller, into folders the caller owns.
  chmod 755 "$tmp" "$work"
}

# apt-get on the temporary sources, lists and cache alone, seeing nothing
# installed and no pinning.
apt_get() {
  apt-get -o Dir::Etc::SourceList="$tmp/none.list" -o Dir::Etc::SourceParts="$tmp/sources.d" \
          -o Dir::Etc::Preferences="$tmp/none.pref" -o Dir::Etc::PreferencesParts="$tmp/preferences.d" \
          -o Dir::State::Lists="$tmp/lists" -o Dir::State::status="$tmp/status" \
          -o Dir::Cache="$tmp/cache" -o APT::Sandbox::User="$(id -un)" "$@"
}

apt_update() {  # ME
  apt_get -qq update >"$tmp/update.log" 2>&1 ||
    { cat "$tmp/update.log" >&2; echo "$1: apt-get update failed" >&2; exit 1; }
}

apt_package() {  # PACKAGE SUITE TARGET
  (
    package=$1 suite=$2 target=$3
    apt_temporary apt_package "$target"
    apt_suite_entries "$suite" "$tmp/sources.d/$suite.list" "$tmp/sources.d/$suite.sources"
    if [ ! -s "$tmp/sources.d/$suite.list" ] && [ ! -s "$tmp/sources.d/$suite.sources" ]; then
      echo "apt_package: no Debian release entry in the machine's apt sources for its $suite" >&2
      exit 1
    fi
    apt_update apt_package
    (cd "$work" && apt_get -qq download "$package") ||
      { echo "apt_package: apt-get download $package from $suite failed" >&2; exit 1; }
    deb=$(find "$work" -mindepth 1 -maxdepth 1 -name '*.deb' -print -quit)
    if [ -z "$deb" ] || ! dpkg-deb -x "$deb" "$work/files"; then
      echo "apt_package: no $package package to unpack" >&2
      exit 1
    fi
    mv "$work/files" "$target"
  )
}

apt_source() {  # PACKAGE TARGET
  (
    package=$1 target=$2
    apt_temporary apt_source "$target"
    apt_source_entries "$tmp/sources.d/deb-src.list" "$tmp/sources.d/deb-src.sources"
    if [ ! -s "$tmp/sources.d/deb-src.list" ] && [ ! -s "$tmp/sources.d/deb-src.sources" ]; then
      echo "apt_source: no Debian entry in the machine's apt sources" >&2
      exit 1
    fi
    apt_update apt_source
    (cd "$work" && apt_get -qq source --only-source "$package") ||
      { echo "apt_source: apt-get source $package failed" >&2; exit 1; }
    unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -print -quit)
    if [ -z "$unpacked" ]; then
      echo "apt_source: apt-get source $package left no folder" >&2
      exit 1
    fi
    mv "$unpacked" "$target"
  )
}
