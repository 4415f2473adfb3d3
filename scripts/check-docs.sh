#!/usr/bin/env bash
# The documents' check: README.md and docs/ against the tree they describe.
#
#   scripts/check-docs.sh [source root]
#
# - every relative link of README.md and docs/**/*.md that a Markdown
#   viewer follows (inline, reference-style and HTML ones, outside code; see
#   links() below) names a file that exists outside the build folders, a
#   reference link's label has its definition, and a link's "#anchor" names
#   a heading of the file it names (the anchors a Markdown viewer makes:
#   lower case, blanks as '-', other punctuation dropped);
# - every tool of tools/ (each folder but tools/lib) is named in them, as
#   `name` or tools/name;
# - every start-up word the program takes is named in them, as `-word` or
#   "-word": the words are read from the code that parses them (the host's
#   command line and start-up words, the platform names, the game object's
#   and the boot game object's words), so a word added there and not
#   documented fails the check.
# One line a problem, naming the file (and the link or word); exit code 1
# when there is any, 0 otherwise.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || { echo "check-docs: no folder $root"; exit 1; }
problems=0
problem() { echo "$1"; problems=$((problems + 1)); }

docs=(README.md)
if [ -d docs ]; then
  while IFS= read -r f; do docs+=("$f"); done < <(find docs -name '*.md' | sort)
fi
[ -f README.md ] || problem "README.md: missing"

# The anchors of a Markdown file's headings, one a line.
anchors() {
  awk '/^```/ { fence = !fence; next } !fence && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    tr 'A-Z' 'a-z' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}

# The links a Markdown viewer follows, as "link<TAB>file<TAB>target" lines,
# and "nodef<TAB>file<TAB>label" for a reference link whose label no
# definition of its file gives. Read as a viewer reads the text:
# - fenced code (``` or ~~~, at any indent) and indented code are no text:
#   an indented code block is a line indented four columns or more past its
#   container (the page, or the list item it belongs to) that does not
#   continue a paragraph, and the lines indented so that follow it;
# - a line indented four or more that continues a paragraph, and a list
#   item's own lines (indented to the item's text), are text;
# - in text, inline code is no text; links are inline ones "[text](target)"
#   and pictures "![alt](target)", reference links "[text][label]" and
#   "[label][]" with their definitions "[label]: target" (every definition's
#   target is checked), and HTML "<a href=...>" and "<img src=...>".
links() {
  awk '
    function indent(s) { match(s, /^ */); return RLENGTH }
    function label(s) { s = tolower(s); gsub(/[ \t]+/, " ", s); return s }
    function unquote(t) {
      if (t ~ /^".*"$/ || t ~ /^\047.*\047$/) t = substr(t, 2, length(t) - 2)
      return t
    }
    function target(t) {
      sub(/^[ \t]+/, "", t)
      if (t ~ /^</) { sub(/^</, "", t); sub(/>.*$/, "", t); return t }
      sub(/[ \t].*$/, "", t)
      return t
    }
    function out(kind, what) { print kind "\t" FILENAME "\t" what }
    # The links of one line of text.
    function scan(line,   rest, t, m, attr) {
      gsub(/`[^`]*`/, "", line)
      rest = line
      while (match(rest, /\]\([^)]*\)/)) {
        out("link", target(substr(rest, RSTART + 2, RLENGTH - 3)))
        rest = substr(rest, RSTART + RLENGTH)
      }
      rest = line
      while (match(rest, /\[[^]]*\]\[[^]]*\]/)) {
        m = substr(rest, RSTART, RLENGTH)
        t = m
        sub(/^\[[^]]*\]\[/, "", t); sub(/\]$/, "", t)
        if (t == "") { t = m; sub(/^\[/, "", t); sub(/\]\[\]$/, "", t) }
        refs[FILENAME SUBSEP label(t)] = FILENAME "\t" t
        rest = substr(rest, RSTART + RLENGTH)
      }
      rest = line
      while (match(rest, /<(a|img|A|IMG)[ \t][^>]*>/)) {
        m = substr(rest, RSTART, RLENGTH)
        if (match(m, /(href|src|HREF|SRC)[ \t]*=[ \t]*("[^"]*"|\047[^\047]*\047|[^ \t>]+)/)) {
          attr = substr(m, RSTART, RLENGTH)
          sub(/^[^=]*=[ \t]*/, "", attr)
          out("link", unquote(attr))
        }
        rest = substr(rest, index(rest, m) + length(m))
      }
    }
    FNR == 1 { fence = ""; code = 0; para = 0; depth = 0 }
    {
      line = $0
      gsub(/\t/, "    ", line)
      if (fence != "") {
        t = line; sub(/^ */, "", t)
        if (index(t, fence) == 1) fence = ""
        next
      }
      if (line ~ /^ *$/) { para = 0; next }
      ind = indent(line)
      # Lines indented less than a list item'\''s text after a break leave it
      # (a paragraph'\''s continuation stays in it).
      if (!para) while (depth > 0 && ind < col[depth]) depth--
      base = depth ? col[depth] : 0
      if (code && ind >= base + 4) next
      code = 0
      if (!para && ind >= base + 4) { code = 1; next }
      body = substr(line, ind + 1)
      if (body ~ /^(```|~~~)/) {
        fence = substr(body, 1, 3)
        para = 0
        next
      }
      # A list item: its text starts after the marker and its blanks.
      if (match(body, /^([-*+]|[0-9]+[.)])( +|$)/)) {
        while (depth > 0 && ind < col[depth]) depth--
        col[++depth] = ind + RLENGTH
        if (RLENGTH == length(body)) col[depth] = ind + RLENGTH + 1
      }
      if (ind < base + 4 && match(body, /^\[[^]]+\]:[ \t]*[^ \t]/)) {
        m = substr(body, 1, index(body, "]:") - 1)
        defs[FILENAME SUBSEP label(substr(m, 2))] = 1
        out("link", target(substr(body, index(body, "]:") + 2)))
        para = 0
        next
      }
      para = body !~ /^#/
      scan(line)
    }
    END {
      for (k in refs) if (!(k in defs)) print "nodef\t" refs[k]
    }' "$@"
}

# A link into a build folder names what only a build makes: a fresh
# checkout, and a viewer of the sources, have no such file. The build
# folders are those .gitignore keeps out of the sources: /build*/ and /out/.
in_build_folder() {
  local normal first
  normal=$(realpath -m --relative-to=. -- "$1")
  first=${normal%%/*}
  case "$first" in
    build*|out) return 0 ;;
  esac
  return 1
}

declare -A heading_cache
while IFS=$'\t' read -r kind file target; do
  if [ "$kind" = nodef ]; then
    problem "$file: broken link: [$target] (no definition \"[$target]: ...\")"
    continue
  fi
  case "$target" in
    http://*|https://*|mailto:*|ftp://*|"") continue ;;
  esac
  path=${target%%#*}
  anchor=
  [ "$path" != "$target" ] && anchor=${target#*#}
  if [ -z "$path" ]; then
    resolved=$file
  else
    case "$file" in
      */*) resolved=${file%/*}/$path ;;
      *) resolved=$path ;;
    esac
  fi
  if in_build_folder "$resolved"; then
    problem "$file: broken link: $target (into the build folder: no file there before a build)"
    continue
  fi
  if [ ! -e "$resolved" ]; then
    problem "$file: broken link: $target (no file $resolved)"
    continue
  fi
  if [ -n "$anchor" ]; then
    case "$resolved" in
      *.md)
        if [ -z "${heading_cache[$resolved]+set}" ]; then
          heading_cache[$resolved]=$'\n'$(anchors "$resolved")$'\n'
        fi
        if [[ "${heading_cache[$resolved]}" != *$'\n'"$anchor"$'\n'* ]]; then
          problem "$file: broken link: $target (no heading \"#$anchor\" in $resolved)"
        fi ;;
    esac
  fi
done < <(links "${docs[@]}")

# Is a text written in the documents?
documented() { grep -qE -- "$1" "${docs[@]}"; }

# Tools.
for dir in tools/*/; do
  name=$(basename "$dir")
  [ "$name" = lib ] && continue
  documented "(\`$name[\` ]|tools/$name\b)" || problem "$dir: tool not documented in README.md or docs/"
done

# Start-up words, from the code that parses them. Each source must give at
# least one word, so that a parser moved elsewhere fails the check rather
# than checking nothing.
words_of() {  # file, the pattern of one parsed word (its text in double quotes)
  local file=$1 pattern=$2 found
  if [ ! -f "$file" ]; then
    problem "$file: missing: the check reads start-up words from it"
    return
  fi
  found=$(grep -oE -- "$pattern" "$file" | sed -E 's/^[^"]*"-?([A-Za-z0-9_]+)".*/\1/' | sort -u)
  if [ -z "$found" ]; then
    problem "$file: no start-up words found (has their parsing moved?)"
    return
  fi
  for w in $found; do
    documented "[\`\"]-$w([\`\" ]|\$)" || problem "$file: start-up word -$w not documented in README.md or docs/"
  done
}
# The host's command line and start-up words, the game object's words, the
# boot game object's, and the platform names (one row of the platform
# table each).
words_of host/HostOptions.cpp 'strcmp\(name, "[A-Za-z0-9_]+"\)'
words_of game/model/GameState.cpp 'strcmp\(option, "[A-Za-z0-9_]+"\)'
words_of host/BootGame.cpp 'strcmp\([^,]*, "-[A-Za-z0-9_]+"\)'
words_of engine/core/Platform.cpp '\{"[A-Za-z0-9_]+", [0-9]+, [0-9]+\}'

if [ "$problems" -gt 0 ]; then
  echo "check-docs: $problems problem(s)"
  exit 1
fi
echo "check-docs: ${#docs[@]} files (README.md and docs/): links, tools and start-up words hold"
