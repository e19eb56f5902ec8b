"""The Tarnwick manual pages and guides as small one-page PDF files.

Every document the shortcut table names gets a page with its title and a few lines of text.
The files carry no dates, so the same version gives the same bytes.
"""

# Manual pages: name -> one-line summary.
MANUAL_PAGES = {
    "tarnsh": "the Tarnwick command shell",
    "tarnwin": "graphical front end for tarn-plot, tarn-edit and tarn-view",
    "tarn-calc": "evaluate expressions over columns of numbers",
    "tarn-conv": "convert data files between text, CSV and binary tables",
    "tarn-stat": "summary statistics of data columns",
    "tarn-plot": "draw graphs of data files",
    "tarn-edit": "edit data tables in a window",
    "tarn-view": "view graphs and tables",
    "tarn-fit": "fit curves to measured data",
    "tarn-grid": "resample scattered points onto a regular grid",
    "tarn-join": "join tables on a key column",
    "tarn-sort": "sort table rows by one or more columns",
    "tarn-split": "split a table by row count or key",
    "tarn-merge": "merge sorted tables into one",
    "tarn-filter": "select the rows that match a condition",
    "tarn-sample": "draw random or regular samples of rows",
    "tarn-units": "convert between units of measurement",
    "tarn-fonts": "the font configuration of the graph tools",
}

# Guides: name -> (title, lines).
GUIDES = {
    "tarnwick-intro": ("Getting started with Tarnwick", [
        "Open a command prompt and type tarnsh to start the Tarnwick shell.",
        "Every tool reads tables from files or standard input and writes to standard output.",
        "The Start Menu folder holds the graphical tools; Manuals holds this documentation.",
    ]),
    "tarnwick-guide": ("Tarnwick user's guide", [
        "Tables are plain text, one row per line, columns separated by blanks or commas.",
        "Chain the tools with pipes: tarn-filter, tarn-sort and tarn-stat work on any table.",
        "See the manual pages for the options of each tool.",
    ]),
    "tarnwick-plotting": ("Plotting with Tarnwick", [
        "tarn-plot draws one or more columns against another; tarn-view shows saved graphs.",
        "Fonts come from the system's font folder, named in etc\\fonts\\fonts.conf.",
    ]),
    "tarnwick-news": ("What is new in Tarnwick", [
        "tarn-sample draws regular samples as well as random ones.",
        "tarn-units knows the units of pressure and flow.",
    ]),
}


def _pdf_text(s):
    return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def pdf(title, subtitle, lines):
    """A valid one-page A4 PDF with a bold title, a subtitle and lines of body text."""
    ops = ["BT", "/F1 20 Tf", "56 770 Td", "(%s) Tj" % _pdf_text(title),
           "/F2 11 Tf", "0 -24 Td", "(%s) Tj" % _pdf_text(subtitle), "0 -16 Td"]
    for line in lines:
        ops += ["0 -16 Td", "(%s) Tj" % _pdf_text(line)]
    ops.append("ET")
    content = ("\n".join(ops) + "\n").encode("latin-1")

    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        b"/Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
        b"<< /Title (%s) /Producer (Tarnwick makedocs) >>" % _pdf_text(title).encode("latin-1"),
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 7 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return bytes(out)


PROGRAMS = {"tarnsh", "tarn-calc", "tarn-conv", "tarn-stat"}
GRAPHICAL = {"tarn-plot", "tarn-edit", "tarn-view"}


def _how_to_run(name):
    if name in PROGRAMS:
        return "Run %s from a command prompt; without arguments it prints its version." % name
    if name in GRAPHICAL:
        return "Open %s from the Start Menu, or run: tarnwin %s" % (name, name)
    if name == "tarnwin":
        return "tarnwin opens the graphical tool named by its argument."
    if name == "tarn-fonts":
        return "The graph tools read etc\\fonts\\fonts.conf in the installation folder."
    return "%s is a command of the Tarnwick shell: type it at the tarnsh prompt." % name


def manual_page(name, version):
    if name not in MANUAL_PAGES:
        raise KeyError("no manual page text for '%s' (add it to product/makedocs.py)" % name)
    return pdf("%s(1)" % name, "Tarnwick %s manual page" % version, [
        "NAME",
        "    %s - %s" % (name, MANUAL_PAGES[name]),
        "SYNOPSIS",
        "    %s [options] [file ...]" % name,
        "DESCRIPTION",
        "    " + _how_to_run(name),
    ])


def guide(name, version):
    if name not in GUIDES:
        raise KeyError("no guide text for '%s' (add it to product/makedocs.py)" % name)
    title, lines = GUIDES[name]
    return pdf(title, "Tarnwick %s" % version, lines)
