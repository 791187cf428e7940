"""The documents quote the text that the program measures as src/main.cpp,
its one home, holds it: in the words `built into it, "..."`, as a reader
sees them (a man page's \\(dq a quote, a line break a space)."""

import re
import shutil
from pathlib import Path

import checker
from checker import KnownBad, replaced, with_values

SUBJECT = "the documents that quote the built-in text"
TEXT = re.compile(r'std::string testo = "([^"\\]*)";')
QUOTE = re.compile(r'built into it, "([^"]*)"')


def arguments(parser):
    parser.add_argument("--source-dir", type=Path, required=True)
    parser.add_argument("--document", action="append", required=True,
                        help="a document, named from the source folder")


def built_in_text(args):
    match = TEXT.search((args.source_dir / "src/main.cpp").read_text(encoding="utf-8"))
    return match[1] if match else None


def quotes(args, document):
    words = (args.source_dir / document).read_text(encoding="utf-8").replace("\\(dq", '"')
    return tuple(QUOTE.findall(re.sub(r"\s+", " ", words)))


def facts(args):
    found = {"the built-in text": built_in_text(args)}
    found.update({f"quotes in {document}": quotes(args, document) for document in args.document})
    return found


def check(args):
    text = built_in_text(args)
    if text is None:
        return ["src/main.cpp holds no 'const std::string testo = \"...\";' to read the text from"]
    faults = []
    for document in args.document:
        found = quotes(args, document)
        if not found:
            faults.append(f'{document} does not quote the text in the words: built into it, "{text}"')
        faults += [f'{document} quotes the text as "{quoted}", but src/main.cpp holds "{text}"'
                   for quoted in found if quoted != text]
    return faults


def changed_file(name, change):
    """A maker: the source folder's files that the check reads, the one
    `name` (from the source folder; "document 1" for the first document
    given) changed by `change(text, args)`."""

    def make(args, work):
        chosen = args.document[0] if name == "document 1" else name
        for relative in ["src/main.cpp", *args.document]:
            copy = work / relative
            copy.parent.mkdir(parents=True, exist_ok=True)
            if relative == chosen:
                copy.write_text(change((args.source_dir / relative).read_text(encoding="utf-8"), args),
                                encoding="utf-8")
            else:
                shutil.copyfile(args.source_dir / relative, copy)
        return with_values(args, source_dir=work)

    return make


def quoting_another_text(text, args):
    return replaced(text, f'"{built_in_text(args)}"', '"another text"')


def quoting_nothing(text, args):
    return replaced(text, f'"{built_in_text(args)}"', "a text")


def holding_another_text(text, args):
    return replaced(text, f'testo = "{built_in_text(args)}"', 'testo = "another text"')


KNOWN_BAD = [
    KnownBad("ADocumentQuotingAnotherText", changed_file("document 1", quoting_another_text),
             fact="quotes in README.md", change="renamed",
             expect=r'README\.md quotes the text as "another text", but src/main\.cpp holds "[^"]+"'),
    KnownBad("ADocumentNoLongerQuotingIt", changed_file("document 1", quoting_nothing),
             fact="quotes in README.md", change="removed",
             expect=r'README\.md does not quote the text in the words: built into it, "[^"]+"'),
    KnownBad("AnotherTextBuiltIn", changed_file("src/main.cpp", holding_another_text),
             fact="the built-in text", change="changed",
             expect=r'quotes the text as "[^"]+", but src/main\.cpp holds "another text"'),
]

checker.main(__name__)
