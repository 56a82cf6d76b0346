"""What the table generators share: their command line, reading the tab-separated
reference tables and writing the generated source file."""
import pathlib
import sys


def folders(usage):
    """(TABLES_DIR, OUTPUT_DIR) from the command line, or None after printing `usage`
    when the call does not name exactly those two."""
    if len(sys.argv) != 3:
        print(usage)
        return None
    return pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])


def read_rows(path):
    """The rows of a tab-separated file below its header line, each a list of fields;
    blank lines are skipped."""
    return [line.split("\t") for line in path.read_text().splitlines()[1:] if line.strip()]


def read_tsv(path):
    """The rows of a tab-separated file as dicts keyed by its header line; missing
    trailing fields are empty."""
    header = path.read_text().splitlines()[0].split("\t")
    rows = []
    for fields in read_rows(path):
        fields += [""] * (len(header) - len(fields))
        rows.append(dict(zip(header, fields)))
    return rows


def wrapped(items, per_line, indent):
    """Lines of at most `per_line` items, each item followed by a comma."""
    return [indent + ", ".join(items[i:i + per_line]) + ","
            for i in range(0, len(items), per_line)]


def write_source(folder, name, lines):
    """Writes `lines` as the file `name` in `folder` (made when missing), each line
    ended by a newline."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_text("\n".join(lines) + "\n")
