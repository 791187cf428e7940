"""A document (or a text made from one) states each of the phrases word
for word, as a reader sees it: a line break a space, Markdown's emphasis
dropped. The phrases come from their homes (the input claim in
CMakeLists.txt, project()'s version)."""

import re
from pathlib import Path

import checker
from checker import KnownBad, with_values


def arguments(parser):
    parser.add_argument("--file", type=Path, required=True, help="the document, or the text made from it")
    parser.add_argument("--source", required=True, help="the file to mend: the document, or its template")
    parser.add_argument("--phrase", action="append", required=True, help="a phrase it must state, one each")


def subject(args):
    return args.source


def words(args):
    return re.sub(r"\s+", " ", args.file.read_text(encoding="utf-8").replace("*", ""))


def facts(args):
    stated = words(args)
    return {f"phrase {at}": (phrase, phrase in stated) for at, phrase in enumerate(args.phrase)}


def check(args):
    stated = words(args)
    return [f"phrase {at + 1}: does not state '{phrase}'" for at, phrase in enumerate(args.phrase)
            if phrase not in stated]


def another_phrase(at):
    """A maker: the phrases, the one `at` changed, as where its home says
    another thing than the document."""

    def make(args, work):
        if at >= len(args.phrase):
            raise checker.Unchanged(f"{len(args.phrase)} phrases are given, none at {at}")
        phrases = list(args.phrase)
        phrases[at] += " (planted)"
        return with_values(args, phrase=phrases)

    return make


def document_without_phrase(at):
    """A maker: the document with the phrase `at` no longer in it, its
    first word changed (as a reader sees the text)."""

    def make(args, work):
        if at >= len(args.phrase):
            raise checker.Unchanged(f"{len(args.phrase)} phrases are given, none at {at}")
        phrase = args.phrase[at]
        changed = work / args.file.name
        changed.write_text(checker.replaced(words(args), phrase, "planted " + phrase.split(" ", 1)[-1]),
                           encoding="utf-8")
        return with_values(args, file=changed)

    return make


# The second phrase's cases, where a document states two (WHEN two-phrases).
KNOWN_BAD = [
    KnownBad("AnotherPhrase0", another_phrase(0), fact="phrase 0", change="changed",
             expect=r"phrase 1: does not state '[^']*\(planted\)'"),
    KnownBad("TheDocumentWithoutPhrase0", document_without_phrase(0), fact="phrase 0", change="changed",
             expect=r"phrase 1: does not state '(?![^']*\(planted\))[^']*'$"),
    KnownBad("AnotherPhrase1", another_phrase(1), fact="phrase 1", change="changed", when=("two-phrases",),
             expect=r"phrase 2: does not state '[^']*\(planted\)'"),
    KnownBad("TheDocumentWithoutPhrase1", document_without_phrase(1), fact="phrase 1", change="changed",
             when=("two-phrases",), expect=r"phrase 2: does not state '(?![^']*\(planted\))[^']*'$"),
]

checker.main(__name__)
