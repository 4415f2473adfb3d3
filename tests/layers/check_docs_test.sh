#!/usr/bin/env bash
# scripts/check-docs.sh on copies of the documents and of the code it reads:
# the copy as it is passes; each case below changes one thing in a fresh
# copy and the check must fail naming the file (and the link, tool, word,
# picture or count), or, for the cases with no text, must still pass.
set -euo pipefail
src=$1
check=$src/scripts/check-docs.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fresh_copy() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"
  (cd "$src" && cp --parents -r README.md docs host/HostOptions.cpp host/BootGame.cpp \
     game/model/GameState.cpp game/model/GameState.h engine/core/Platform.cpp \
     tests/playthrough/Playthrough_gl_test.cpp content/root/template/Entity/baby_[0-3].txt "$scratch/tree/")
  for dir in "$src"/tools/*/; do mkdir -p "$scratch/tree/tools/$(basename "$dir")"; done
}

fresh_copy
out=$(bash "$check" "$scratch/tree") || { echo "the unchanged copy fails:"; echo "$out"; exit 1; }

failures=0
# name | shell change made in the copy | text the check's output must hold
# (empty: the check must pass)
cases=(
  "a broken link in a docs file|echo '[more](nothere.md)' >> docs/tools.md|docs/tools.md: broken link: nothere.md"
  "a link to a heading that is not there|echo '[save](docs/game.md#no-such-heading)' >> README.md|README.md: broken link: docs/game.md#no-such-heading"
  "a picture that is gone|rm docs/room.png|README.md: broken link: docs/room.png"
  "a link up from docs/ to a missing file|echo '[x](../NOTES.md)' >> docs/formats.md|docs/formats.md: broken link: ../NOTES.md"
  "a tool nobody documented|mkdir tools/zzztool|tools/zzztool/: tool not documented"
  "a host option nobody documented|echo '} else if (std::strcmp(name, \"zzzoption\") == 0) {' >> host/HostOptions.cpp|host/HostOptions.cpp: start-up word -zzzoption not documented"
  "a game word nobody documented|echo 'const bool isZ = std::strcmp(option, \"zzzgame\") == 0;' >> game/model/GameState.cpp|game/model/GameState.cpp: start-up word -zzzgame not documented"
  "a platform nobody documented|echo '    {\"zzzbox\", 320, 240},' >> engine/core/Platform.cpp|engine/core/Platform.cpp: start-up word -zzzbox not documented"
  "the game's word parsing moved away|: > game/model/GameState.cpp|game/model/GameState.cpp: no start-up words found"
  "a broken link in a list item's paragraph indented four spaces|printf '\\n- an item\\n\\n    its second paragraph: [x](nothere4.md)\\n' >> docs/tools.md|docs/tools.md: broken link: nothere4.md"
  "a broken link on a paragraph's line indented four spaces|printf '\\nA paragraph\\n    goes on: [x](nothere5.md)\\n' >> docs/tools.md|docs/tools.md: broken link: nothere5.md"
  "a reference-style link to a missing file|printf '\\nSee [more][m].\\n\\n[m]: nothere6.md \"More\"\\n' >> docs/tools.md|docs/tools.md: broken link: nothere6.md"
  "a reference-style link without its definition|printf '\\nSee [more][nodefinition].\\n' >> docs/tools.md|docs/tools.md: broken link: [nodefinition] (no definition"
  "an HTML picture that is gone|echo '<img src=\"docs/gone.png\" alt=\"x\">' >> README.md|README.md: broken link: docs/gone.png"
  "an HTML link to a missing file|echo 'See <a href=\"nothere7.md\">this</a>.' >> docs/tools.md|docs/tools.md: broken link: nothere7.md"
  "a link into build/ that a build made|mkdir -p build/test-output && touch build/test-output/shot.png && echo '[x](../build/test-output/shot.png)' >> docs/tools.md|docs/tools.md: broken link: ../build/test-output/shot.png (into the build folder"
  "a link inside a code block is no link|printf '\`\`\`\n[x](nothere.md)\n\`\`\`\n' >> docs/tools.md|"
  "an indented code block's link is no link|printf '\\nA paragraph.\\n\\n    [x](nothere.md)\\n' >> docs/tools.md|"
  "a list item's code block indented past its text is no link|printf '\\n- an item\\n\\n      [x](nothere.md)\\n' >> docs/tools.md|"
  "a link to another site is not followed|echo '[x](https://example.org/none.md)' >> docs/tools.md|"
  "a play-through picture missing from the doc|sed -i '/\`05_[^\`]*\.jpg\`/d' docs/testing.md|docs/testing.md: the play-through's picture 05_"
  "a play-through step added to the test|sed -i '0,/^  ASSERT_NO_FATAL_FAILURE(Shot(\"/s//  ASSERT_NO_FATAL_FAILURE(Shot(\"zzzstep\"));\n&/' tests/playthrough/Playthrough_gl_test.cpp|the play-through's picture 01_zzzstep.jpg ("
  "a play-through picture the doc lists and the test does not take|sed -i 's/\`01_[^\`]*\.jpg\`/&, \`99_zzzgone.jpg\`/' docs/testing.md|docs/testing.md: the play-through's picture 99_zzzgone.jpg is listed but"
  "a play-through picture taken under a condition|sed -i '0,/^  ASSERT_NO_FATAL_FAILURE(Shot(\"/s//  if (rand()) ASSERT_NO_FATAL_FAILURE(Shot(\"zzzmaybe\"));\n&/' tests/playthrough/Playthrough_gl_test.cpp|the picture \"zzzmaybe\" is taken inside a block"
  "a play-through picture whose step is not written out|sed -i '0,/Shot(\"[^\"]*\")/s//Shot(step)/' tests/playthrough/Playthrough_gl_test.cpp|a picture the check cannot number"
  "a callback table grown in the code|sed -i 's/kMenuConfirmCount = [0-9]*/kMenuConfirmCount = 99/' game/model/GameState.h|but game/model/GameState.h gives \"callback tables ("
  "the tables' sizes gone from the docs|sed -i 's/callback tables (/callback tables, (/' docs/game.md|no \"callback tables ("
  "a baby's animation list grown|sed -i 's/^u8 AnimNum = .*/u8 AnimNum = 99/' content/root/template/Entity/baby_2.txt|docs/game.md: \"animation lists of"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name change expected <<<"$entry"
  fresh_copy
  (cd "$scratch/tree" && eval "$change")
  if out=$(bash "$check" "$scratch/tree" 2>&1); then status=0; else status=$?; fi
  if [ -z "$expected" ]; then
    if [ "$status" -ne 0 ]; then
      echo "FAIL: $name: the check failed:"; echo "$out"; failures=$((failures + 1))
    fi
    continue
  fi
  if [ "$status" -eq 0 ]; then
    echo "FAIL: $name: the check passed"; failures=$((failures + 1))
  elif ! grep -qF -- "$expected" <<<"$out"; then
    echo "FAIL: $name: the output does not say \"$expected\":"; echo "$out"; failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "the documents' check names each broken link, undocumented tool and start-up word, play-through picture and count"
