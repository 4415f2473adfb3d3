#!/usr/bin/env bash
# The documents' check: README.md and docs/ against the tree they describe.
#
#   scripts/check-docs.sh [source root]
#
# - every relative link of README.md and docs/**/*.md (outside code blocks)
#   names a file that exists, and a link's "#anchor" a heading of the file
#   it names (the anchors a Markdown viewer makes: lower case, blanks as
#   '-', other punctuation dropped);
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

# Links: "file<TAB>target" for every ](target) outside fenced code and
# inline code.
links() {
  awk '
    /^```/ { fence = !fence; next }
    fence || /^    / { next }
    {
      line = $0
      gsub(/`[^`]*`/, "", line)
      while (match(line, /\]\([^)]*\)/)) {
        target = substr(line, RSTART + 2, RLENGTH - 3)
        sub(/[ \t]+".*"$/, "", target)
        print FILENAME "\t" target
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$@"
}

declare -A heading_cache
while IFS=$'\t' read -r file target; do
  case "$target" in
    http://*|https://*|mailto:*|"") continue ;;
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
