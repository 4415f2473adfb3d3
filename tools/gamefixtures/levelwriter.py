"""The rdbc source of a level as the content generators write it (genmenus.py,
genminigames.py): the comment, the line that names the generator, the file
info, the [LEVEL] section (its keys, then a count line "int N_<class>" for
each class of placed section), the level behaviour's data, the placed
sections ("[<class>_<n>]", numbered from 0 within their class, in the order
the classes were first added) and what follows them (behaviour data
sections)."""


def level_text(comment, header, head, sections, level_ai=(), after=()):
    """The level's text.

    comment   lines, each written as a "; " comment
    header    the comment line naming the generator
    head      the [LEVEL] section's keys
    sections  class -> list of section bodies (each a list of lines)
    level_ai  the keys of the level behaviour's [AI_DATA] (none: no section)
    after     lines written after the placed sections
    """
    out = ["; %s" % line for line in comment.strip().split("\n")]
    out.append(header)
    out.append("[FILE_INFO]\ns32 __rev = 20\n")
    out.append("[LEVEL]")
    out += head
    for cls in sections:
        out.append("int N_%s = %d" % (cls, len(sections[cls])))
    out.append("")
    if level_ai:
        out.append("[AI_DATA]")
        out += level_ai
        out.append("")
    for cls, bodies in sections.items():
        for n, body in enumerate(bodies):
            out.append("[%s_%d]" % (cls, n))
            out += body
            out.append("")
    out += after
    return "\n".join(out).rstrip() + "\n"
