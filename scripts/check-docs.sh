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
#   documented fails the check;
# - the play-through's pictures listed in docs/testing.md are those its test
#   takes, by number and step, in its order (read from the test's source);
# - the counts the documents give of tables the code holds (the menu
#   callback tables' sizes, the baby templates' animation lists) are the
#   code's.
# One line a problem, naming the file (and the link, word, picture or
# count); exit code 1 when there is any, 0 otherwise.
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
# The path is folded as a relative one ("a/../b" is "b") without a
# process of its own, since every link of the documents comes here.
in_build_folder() {
  local part first=
  local -a kept=()
  IFS=/ read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do
    case "$part" in
      ""|.) ;;
      ..) [ "${#kept[@]}" -gt 0 ] && unset 'kept[${#kept[@]}-1]' ;;
      *) kept+=("$part") ;;
    esac
  done
  [ "${#kept[@]}" -gt 0 ] && first=${kept[0]}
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

# Is a text written in the documents? (An extended regular expression whose
# "$" is a line's end; the documents are read once, and each question asked
# of them without a process of its own.)
all_docs=$'\n'
for f in "${docs[@]}"; do all_docs+=$(<"$f")$'\n'; done
documented() { [[ "$all_docs" =~ ${1//\$/($'\n')} ]]; }

# Tools.
for dir in tools/*/; do
  name=${dir%/}
  name=${name##*/}
  [ "$name" = lib ] && continue
  documented "(\`$name[\` ]|tools/$name([^A-Za-z0-9_]|\$))" || problem "$dir: tool not documented in README.md or docs/"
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

# The play-through's pictures: the table of docs/testing.md ("The
# play-through") lists them as `NN_<step>.jpg`, and the test takes them by
# Shot("<step>") calls, numbered in the order they run (the file name made
# by "%02d_%s.jpg" of a counter each call raises, from 1 in each TEST_F).
# The check reads the calls in the order of the source, so each must be a
# statement of its own at the test body's own level, not under a condition
# or in a loop (where the numbers would change with the run), and name its
# step as written text; a call it cannot number so is a problem of its own.
playthrough=tests/playthrough/Playthrough_gl_test.cpp
playthrough_doc=docs/testing.md
if [ ! -f "$playthrough" ]; then
  problem "$playthrough: missing: the check reads the play-through's pictures from it"
elif ! grep -q '"%02d_%s.jpg", ++steps' "$playthrough"; then
  problem "$playthrough: the pictures are not named \"%02d_%s.jpg\" of ++steps: the check reads their names so"
else
  taken=() taken_at=()
  while IFS=$'\t' read -r kind at what; do
    case "$kind" in
      shot) taken+=("$what"); taken_at+=("$at") ;;
      *) problem "$playthrough:$at: $what" ;;
    esac
  done < <(awk '
    /^[ \t]*\/\// { next }
    /^TEST_F\(/ { intest = 1; n = 0; body = -1; next }
    intest && body < 0 && NF { match($0, /^ */); body = RLENGTH }
    /(^|[^A-Za-z0-9_])Shot\(/ && !/void Shot\(/ {
      if (!intest || !match($0, /Shot\("[A-Za-z0-9_-]+"\)/)) {
        print "bad\t" FNR "\ta picture the check cannot number: a Shot call outside a test or not naming its step as written text"
        next
      }
      name = substr($0, RSTART + 6, RLENGTH - 8)
      match($0, /^ */)
      statement = substr($0, RLENGTH + 1)
      if (RLENGTH > body || statement !~ /^(ASSERT_NO_FATAL_FAILURE\()?Shot\("[A-Za-z0-9_-]+"\)\)?;/)
        print "bad\t" FNR "\tthe picture \"" name "\" is taken inside a block (a condition or a loop): its number changes with the run"
      printf "shot\t%d\t%02d_%s.jpg\n", FNR, ++n, name
    }' "$playthrough")
  [ "${#taken[@]}" -gt 0 ] || problem "$playthrough: no Shot(\"<step>\") call found (has the play-through moved?)"
  listed=()
  if [ -f "$playthrough_doc" ]; then
    while IFS= read -r pic; do listed+=("$pic"); done < <(
      awk '/^## / { section = ($0 == "## The play-through"); next } section' "$playthrough_doc" |
        grep -oE '`[0-9]{2}_[A-Za-z0-9_-]+\.jpg`' | tr -d '`')
  fi
  [ "${#listed[@]}" -gt 0 ] ||
    problem "$playthrough_doc: no picture \`NN_<step>.jpg\` listed under \"## The play-through\""
  listed_text=$'\n'$(printf '%s\n' "${listed[@]}")$'\n'
  taken_text=$'\n'$(printf '%s\n' "${taken[@]}")$'\n'
  missing=0
  for i in "${!taken[@]}"; do
    if [[ "$listed_text" != *$'\n'"${taken[$i]}"$'\n'* ]]; then
      problem "$playthrough_doc: the play-through's picture ${taken[$i]} ($playthrough:${taken_at[$i]}) is not listed under \"The play-through\""
      missing=1
    fi
  done
  for pic in "${listed[@]}"; do
    if [[ "$taken_text" != *$'\n'"$pic"$'\n'* ]]; then
      problem "$playthrough_doc: the play-through's picture $pic is listed but $playthrough takes none of that number and step"
      missing=1
    fi
  done
  if [ "$missing" = 0 ] && [ "$listed_text" != "$taken_text" ]; then
    problem "$playthrough_doc: the play-through's pictures are listed in another order than $playthrough takes them, or twice"
  fi
fi

# Counts the documents give of tables the code or the content holds: each
# sentence that gives one must give the code's figure, and the sentence of
# the six tables' sizes and that of the animation lists must be there (so
# that one reworded fails the check rather than checking nothing). The
# documents are read as one line a file, since a sentence may wrap.
joined=$(mktemp -d)
trap 'rm -rf "$joined"' EXIT
for f in "${docs[@]}"; do
  case "$f" in */*) [ -d "$joined/${f%/*}" ] || mkdir -p "$joined/${f%/*}" ;; esac
done
awk -v to="$joined" '{ gsub(/[ \t]+/, " "); sub(/^ /, ""); sub(/ $/, ""); printf "%s ", $0 > (to "/" FILENAME) }' \
  "${docs[@]}" 2>/dev/null
# figure <what> <the figure the code gives, as the sentence gives it> <the
# sentence's pattern> <required: 1 or 0>
figure() {
  local what=$1 expected=$2 pattern=$3 required=$4 found=0 line f match
  while IFS= read -r line; do
    f=${line%%:*}
    match=${line#*:}
    found=1
    [ "$match" = "$expected" ] || problem "$f: \"$match\" but $what gives \"$expected\""
  done < <(cd "$joined" && grep -HoE -- "$pattern" "${docs[@]}" 2>/dev/null)
  [ "$found" = 1 ] || [ "$required" = 0 ] ||
    problem "README.md and docs/: no \"$expected\" found ($what; has the sentence moved?)"
}
# A number the code gives, into $number: the first "<name> = <number>" of
# the file; returns 1 when there is none, named as a problem.
code_number() {  # file, name
  number=
  if [ ! -f "$1" ]; then
    problem "$1: missing: the check reads $2 from it"
    return 1
  fi
  number=$(awk -v name="$2" 'match($0, "(^|[^A-Za-z0-9_])" name " = [0-9]+") {
    s = substr($0, RSTART, RLENGTH); sub(/.* = /, "", s); print s; exit }' "$1")
  if [ -z "$number" ]; then
    problem "$1: no \"$2 = <number>\" (has it moved?): the check reads it"
    return 1
  fi
}

# The six menu callback tables' sizes (GameState's enum).
state_h=game/model/GameState.h
declare -A menu_table=([text]=Text [action]=Action [confirm]=Confirm [disable]=Disable [value]=Value [change]=Change)
declare -A menu_size
sizes_read=1
for kind in text action confirm disable value change; do
  if code_number "$state_h" "kMenu${menu_table[$kind]}Count"; then menu_size[$kind]=$number; else sizes_read=0; fi
done
if [ "$sizes_read" = 1 ]; then
  figure "$state_h" \
    "callback tables (${menu_size[text]}, ${menu_size[action]}, ${menu_size[confirm]}, ${menu_size[disable]}, ${menu_size[value]} and ${menu_size[change]} entries" \
    'callback tables \([0-9]+, [0-9]+, [0-9]+, [0-9]+, [0-9]+ and [0-9]+ entries' 1
  for kind in text action confirm disable value change; do
    figure "$state_h" "$kind table's ${menu_size[$kind]} entries" "\b$kind table's [0-9]+ entries" 0
  done
  figure "$state_h" "queued action of ${menu_size[action]} or more" 'queued action of [0-9]+ or more' 0
fi
# The baby templates' animation lists, one a phase (the generated content).
anims=()
for phase in 0 1 2 3; do
  code_number "content/root/template/Entity/baby_$phase.txt" AnimNum && anims+=("$number")
done
if [ "${#anims[@]}" = 4 ]; then
  figure "content/root/template/Entity/baby_0..3.txt" \
    "animation lists of ${anims[0]}, ${anims[1]}, ${anims[2]} and ${anims[3]} names" \
    'animation lists of [0-9]+, [0-9]+, [0-9]+ and [0-9]+ names' 1
fi

if [ "$problems" -gt 0 ]; then
  echo "check-docs: $problems problem(s)"
  exit 1
fi
echo "check-docs: ${#docs[@]} files (README.md and docs/): links, tools, start-up words, the play-through's pictures and the tables' counts hold"
