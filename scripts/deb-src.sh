#!/usr/bin/env bash
# deb-src.sh APT_DIR RELEASE OUT_STEM: writes the deb-src twins of the deb entries for RELEASE
# (its suites: RELEASE and RELEASE-*) that APT_DIR's sources.list and sources.list.d/ hold,
# so that apt-get source reads the machine's own mirrors with the same keys and options.
# One-line entries go to OUT_STEM.list and deb822 ones to OUT_STEM.sources; a file with no
# entry is not written. Fails when no entry at all was found.
set -euo pipefail
apt_dir=$1 release=$2 out=$3

one_line=()
deb822=()
[ -f "$apt_dir/sources.list" ] && one_line+=("$apt_dir/sources.list")
for f in "$apt_dir"/sources.list.d/*.list; do [ -f "$f" ] && one_line+=("$f"); done
for f in "$apt_dir"/sources.list.d/*.sources; do [ -f "$f" ] && deb822+=("$f"); done

# deb [options] URI SUITE COMPONENT...; the options may hold blanks inside their brackets.
from_one_line() {
  awk -v release="$release" '
    /^[ \t]*deb[ \t]/ {
      line = $0
      sub(/^[ \t]*deb[ \t]+/, "", line)
      options = ""
      if (match(line, /^\[[^]]*\][ \t]*/)) {
        options = substr(line, 1, RLENGTH)
        line = substr(line, RLENGTH + 1)
      }
      split(line, word, /[ \t]+/)
      suite = word[2]
      if (suite == release || index(suite, release "-") == 1) print "deb-src " options line
    }' "$@"
}

# Paragraphs of Field: value lines; a line begun by a blank continues the field before it.
from_deb822() {
  awk -v release="$release" '
    function flush(   i, kept, n, s) {
      if (nfields > 0 && enabled && is_deb && !has_src) {
        n = split(suites, s, /[ \t]+/)
        kept = ""
        for (i = 1; i <= n; ++i) {
          if (s[i] == release || index(s[i], release "-") == 1) kept = kept (kept == "" ? "" : " ") s[i]
        }
        if (kept != "") {
          if (printed++) print ""
          print "Types: deb-src"
          for (i = 1; i <= nfields; ++i) {
            if (name[i] == "types") continue
            if (name[i] == "suites") print "Suites: " kept
            else printf "%s", text[i]
          }
        }
      }
      nfields = 0; enabled = 1; is_deb = 0; has_src = 0; suites = ""
    }
    BEGIN { nfields = 0; enabled = 1 }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (nfields > 0) text[nfields] = text[nfields] $0 "\n"; next }
    {
      field = tolower(substr($0, 1, index($0, ":") - 1))
      value = substr($0, index($0, ":") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      name[++nfields] = field
      text[nfields] = $0 "\n"
      if (field == "types") {
        is_deb = (" " value " ") ~ /[ \t]deb[ \t]/
        has_src = (" " value " ") ~ /[ \t]deb-src[ \t]/
      }
      if (field == "suites") suites = value
      if (field == "enabled" && tolower(value) == "no") enabled = 0
    }
    END { flush() }' "$@"
}

list_text=
sources_text=
if [ ${#one_line[@]} -gt 0 ]; then list_text=$(from_one_line "${one_line[@]}"); fi
# Each file ends its last paragraph.
for f in ${deb822[@]+"${deb822[@]}"}; do
  paragraphs=$(from_deb822 "$f")
  if [ -n "$paragraphs" ]; then sources_text="${sources_text:+$sources_text$'\n\n'}$paragraphs"; fi
done

if [ -z "$list_text" ] && [ -z "$sources_text" ]; then
  echo "deb-src: no deb entry for $release in $apt_dir" >&2
  exit 1
fi
if [ -n "$list_text" ]; then printf '%s\n' "$list_text" >"$out.list"; fi
if [ -n "$sources_text" ]; then printf '%s\n' "$sources_text" >"$out.sources"; fi
