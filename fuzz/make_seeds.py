#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Every seed is made here: small, real-looking gene files, flat files and prompt
texts, plus the edge cases the readers must survive. The output is fixed (the
bases come from a seeded generator), so running this again changes nothing.
Found crash inputs are added by hand as regression seeds, never by this script.
"""

import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
rng = random.Random()


def bases(n, letters="acgt"):
    return "".join(rng.choice(letters) for _ in range(n))


def lines60(seq):
    """A sequence in lines of 60, the last padded with blanks (the Raw Data layout)."""
    if not seq:
        return [" " * 60]
    return [seq[i:i + 60].ljust(60) for i in range(0, len(seq), 60)]


def numbered(seq):
    """A sequence in GenBank's numbered lines of six groups of ten."""
    out = []
    for start in range(0, max(len(seq), 1), 60):
        chunk = seq[start:start + 60]
        groups = " ".join(chunk[i:i + 10] for i in range(0, 60, 10)).rstrip()
        out.append("%9d %s" % (start + 1, groups))
    return out


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


def genbank_as_saved(seq):
    header = [
        "LOCUS       HBB_DEMO 444 bp mRNA linear PRI",
        "DEFINITION  Demo beta globin mRNA, partial cds.",
        "ACCESSION   XD000001",
        "KEYWORDS    beta globin.",
        "SOURCE      Homo sapiens (human)",
        "  ORGANISM  Homo sapiens",
        "            Eukaryota; Metazoa; Chordata; Vertebrata; Mammalia.",
        "REFERENCE   1 (bases 1 to 444)",
        "  AUTHORS   Okafor,N. and Lindqvist,B.",
        "  TITLE     A worked example of a globin transcript",
        "            for testing readers",
        "  JOURNAL   Unpublished",
        "  STANDARD  full automatic",
        "COMMENT     Written for the fuzz corpus.",
        "BASE COUNT     111 a 112 c 110 g 111 t",
        "ORIGIN",
    ]
    return crlf(header + numbered(seq))


def genbank_entry(name, seq, definition_lines=1, origin=True, end=True, features=True):
    lines = ["LOCUS       %-16s %5d bp    DNA     linear   BCT 01-JAN-2001" % (name, len(seq))]
    lines.append("DEFINITION  Sample sequence %s of a made-up plasmid," % name)
    for i in range(1, definition_lines):
        lines.append("            continued definition line %d." % i)
    lines += [
        "ACCESSION   %s" % name,
        "VERSION     %s.1" % name,
        "KEYWORDS    .",
        "SOURCE      synthetic construct",
        "  ORGANISM  synthetic construct",
        "            other sequences; artificial sequences.",
        "REFERENCE   1  (bases 1 to %d)" % len(seq),
        "  AUTHORS   Mbeki,T., Sato,K. and Ferreira,L.",
        "  TITLE     Direct submission",
        "  JOURNAL   Submitted (01-JAN-2001) Demo Lab",
    ]
    if features:
        lines += [
            "FEATURES             Location/Qualifiers",
            "     source          1..%d" % len(seq),
            '                     /organism="synthetic construct"',
        ]
    lines.append("BASE COUNT   %4d a %4d c %4d g %4d t" % tuple(seq.count(b) for b in "acgt"))
    if origin:
        lines.append("ORIGIN      ")
    lines += numbered(seq)
    if end:
        lines.append("//")
    return lines


def write(target, name, text):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    data = text.encode("latin-1") if isinstance(text, str) else text
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def sequence_letters():
    t = "sequence_letters"
    rng.seed(t)
    write(t, "mixed-line", "ACGT acgu 12 NNN\r\n")
    write(t, "long-line", "A" * 100 + "\r\n" + "cgt\r\n")
    write(t, "lf-only", "Locus header words\nacgtnnnRYacgu\n\nggcc\n")
    write(t, "numbered", crlf(numbered(bases(150))))
    write(t, "ctrl-z", "acgt\r\nacgt\x1aacgtacgt\r\n")
    write(t, "cr-only", "ac\rgt\r\r\nuu")
    write(t, "full-and-more", crlf(lines60(bases(14100, "acgtu"))))
    write(t, "binary", bytes([0, 0xff, 0x41, 0x0d, 0x0a, 0xc1, 0x67, 0x1b, 0x54, 0x80, 0x75]))
    write(t, "fasta-three-records", ">one first\n" + bases(70).upper() + "\n;comment\n" + bases(70) + "\n>two\n"
          + bases(30) + "\n>three\n" + bases(30) + "\n")
    write(t, "genbank-records", crlf(genbank_entry("XS000001", bases(130)) + genbank_entry("XS000002", bases(70))))
    write(t, "one-long-line", bases(7000) + "nnry" + bases(7100, "ACGT") + "\r\n")
    write(t, "fasta-with-bom", b"\xef\xbb\xbf>with a byte-order mark\r\nACGTNacgu\r\n")


def gene_files():
    t = "gene_files"
    rng.seed(t)
    write(t, "fasta-as-saved", "<abc>\r\n" + "acgu".ljust(60) + "\r\n")
    write(t, "fasta-standard", ">seq1 demo gene\n" + "\n".join(s.strip() for s in lines60(bases(130).upper())) + "\n")
    write(t, "raw-as-saved", crlf(lines60(bases(121))))
    write(t, "genbank-as-saved", genbank_as_saved(bases(444)))
    write(t, "genbank-two-definition-lines", crlf(genbank_entry("XD000002", bases(200), definition_lines=2)))
    write(t, "genbank-no-comment", crlf(genbank_entry("XD000003", bases(90))))
    cut = genbank_as_saved(bases(60)).split("\r\n")
    write(t, "genbank-cut-before-origin", crlf(cut[:12]))
    write(t, "genbank-full", genbank_as_saved(bases(14000)))
    write(t, "genbank-over-full", genbank_as_saved(bases(14000)) + crlf(["//", "LOCUS       NEXT acgu"]))
    write(t, "empty", "")
    write(t, "genbank-two-records", crlf(genbank_entry("XD000004", bases(80)) + genbank_entry("XD000005", bases(50))))
    write(t, "fasta-two-records", ">a\n" + bases(120) + "\n>b\n" + bases(60) + "\n")


def sequence_records():
    # The first byte: layout (0 detected, 1 FASTA, 2 GenBank, 3 text) and, in
    # bits 2 to 5, the read size less one.
    t = "sequence_records"
    rng.seed(t)
    write(t, "fasta-three", "\x08>one first\n" + bases(70).upper() + "\r\n;note\r\n" + bases(9) + "n-ry\n>two\n>\n")
    write(t, "fasta-as-saved", "\x05<abc>\r\n" + "acgu".ljust(60) + "\r\n")
    write(t, "genbank-release", "\x0cGBBCT1.SEQ  Genetic Sequence Data Bank\n\n"
          + crlf(genbank_entry("XR000001", bases(130)) + genbank_entry("XR000002", bases(70), end=False)))
    write(t, "genbank-cr", "\x3e" + "\r".join(genbank_entry("XR000003", bases(65))) + "\r")
    write(t, "text-ctrl-z", "\x13Gene: ACGT uu 12\r\nacgt\x1aacgt\r\n")
    write(t, "text-not-locus", "\x00xLOCUS Z\nLOCUSZ\nacgt\n")


def flat_file_search():
    t = "flat_file_search"
    rng.seed(t)
    release = ["GBDEMO.SEQ          Demo Flat File Release", "", "    2 loci,   300 bases"]
    one = bases(120)
    one = one[:30] + "gaattc" + one[36:]
    two = bases(180)
    two = two[:10] + "gaattc" + two[16:100] + "gaattc" + two[106:]
    entries = genbank_entry("DEMO0001", one) + genbank_entry("DEMO0002", two)
    write(t, "two-entries", "gaattc\n" + crlf(release + entries))
    write(t, "empty-pattern", "\n" + crlf(genbank_entry("DEMO0003", bases(25))))
    write(t, "capitals", "GAATTC\n" + crlf(entries))
    write(t, "blank-in-prompt", "gaa ttc\n" + crlf(entries))
    no_origin = genbank_entry("DEMO0004", bases(70), origin=False) + genbank_entry("DEMO0005", "aa" + bases(60))
    write(t, "entry-without-origin", "aa\n" + crlf(no_origin))
    write(t, "line-limit", "acg\n" + crlf(genbank_entry("DEMO0006", bases(240 * 60))))
    write(t, "last-entry-cut", "ac\n" + crlf(genbank_entry("DEMO0007", bases(130), end=False)))
    write(t, "lf-lines-and-ctrl-z", "tt\n" + "\n".join(genbank_entry("DEMO0008", bases(100))) + "\n\x1a" + "junk")
    wide = ["%9d %s" % (1 + 80 * i, bases(80)) for i in range(231)]  # cut to 80 characters by the reader
    write(t, "more-than-14000-letters", "acgt\n" + crlf(["LOCUS       WIDE", "ORIGIN"] + wide + ["//"]))
    write(t, "long-then-short", "ga\n" + crlf(genbank_entry("DEMO0009", bases(3000)) + genbank_entry("DEMO0010", "ttga")))
    write(t, "locus-near-misses", "a\n" + crlf(["LOCUS      SHORT", " LOCUS       LEADING", "LOCUS       REAL",
                                               "ORIGIN", "        1 acgtacgt", "//"]))


def prompt_number():
    t = "prompt_number"
    rng.seed(t)
    cases = {
        "fifty": "50", "hundred-blanks": "100" + " " * 77, "cut-at-blank": "12 34", "too-long": "1000 ",
        "minus": "-7", "hex": "$1F", "plus-hex": "+$7fff", "lowest": "-32768", "above": "32768",
        "leading-blanks": "  5", "five-blank-zero": "5 0", "untouched": " " * 80, "word": "abc",
        "huge": "9" * 40, "sign-only": "-", "dollar-only": "$", "hex-minus": "-$8000",
    }
    for name, text in cases.items():
        write(t, name, text)


def search_pattern():
    t = "search_pattern"
    rng.seed(t)
    gene = bases(200)
    gene = gene[:4] + "gaattc" + gene[10:39] + "gaattc" + gene[45:]
    write(t, "two-hits", "gaattc\n" + gene)
    write(t, "overlaps", "aa\naaaa")
    write(t, "capitals", "GAATTC\n" + gene)
    write(t, "blank-in-prompt", "gaa ttc\n" + gene)
    write(t, "untouched-prompt", " " * 80 + "\n" + bases(50))
    write(t, "long-pattern", bases(128) + "\n" + bases(300))
    write(t, "longer-than-gene", bases(40) + "\nacgt")
    write(t, "end-of-full-gene", "acgtu\n" + bases(13995) + "acgtu")
    write(t, "raw-material", b"a\x00c\n\x00a\x00c ga\xffT\r\nAC")


def parallel_inflate():
    """The first byte: threads and part size; then a member's deflate data and trailer."""
    import struct
    import zlib
    t = "parallel_inflate"
    rng.seed(t)
    text = "".join(">r%d\n" % i + bases(300) + "\n" for i in range(60)).encode()

    def member(deflate, data):
        return deflate + struct.pack("<II", zlib.crc32(data) & 0xFFFFFFFF, len(data) & 0xFFFFFFFF)

    for level in (1, 6, 9):
        c = zlib.compressobj(level, zlib.DEFLATED, -15)
        write(t, "level-%d" % level, bytes([0x13]) + member(c.compress(text) + c.flush(), text))
    # Blocks of each kind: a full flush between pieces starts a new block.
    for name, strategy in (("fixed", zlib.Z_FIXED), ("huffman-only", zlib.Z_HUFFMAN_ONLY)):
        c = zlib.compressobj(6, zlib.DEFLATED, -15, 8, strategy)
        write(t, name, bytes([0x06]) + member(c.compress(text) + c.flush(), text))
    c = zlib.compressobj(0, zlib.DEFLATED, -15)
    write(t, "stored", bytes([0x01]) + member(c.compress(text[:3000]) + c.flush(), text[:3000]))
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    pieces = b"".join(c.compress(text[i:i + 1500]) + c.flush(zlib.Z_FULL_FLUSH) for i in range(0, len(text), 1500))
    write(t, "many-blocks", bytes([0x0b]) + member(pieces + c.flush(), text))
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    write(t, "trailing-data", bytes([0x02]) + member(c.compress(text) + c.flush(), text) + b"more")


def bgzf_parts():
    # The first byte: threads and window size; then BGZF blocks of flat-file text.
    import struct
    import zlib

    t = "bgzf_parts"
    rng.seed(t)

    def blocks(data, size):
        out = b""
        for i in list(range(0, len(data), size)) + [len(data)]:
            piece = data[i:i + size] if i < len(data) else b""
            c = zlib.compressobj(6, zlib.DEFLATED, -15)
            body = c.compress(piece) + c.flush()
            out += (b"\x1f\x8b\x08\x04\0\0\0\0\0\xff\x06\0BC\x02\0" + struct.pack("<H", 18 + len(body) + 8 - 1) +
                    body + struct.pack("<II", zlib.crc32(piece) & 0xFFFFFFFF, len(piece)))
        return out

    data = "".join("\n".join(genbank_entry("XP%06d" % i, bases(150 + 40 * i) + "gaattc")) + "\n"
                   for i in range(12)).encode()
    write(t, "small-blocks", bytes([0x02]) + blocks(data, 300))
    write(t, "blocks-of-a-few-entries", bytes([0x13]) + blocks(data, 2000))
    write(t, "crlf", bytes([0x21]) + blocks(data.replace(b"\n", b"\r\n"), 700))
    cut = blocks(data, 500)
    write(t, "no-end-block", bytes([0x03]) + cut[:-28])


if __name__ == "__main__":
    sequence_letters()
    gene_files()
    sequence_records()
    flat_file_search()
    prompt_number()
    search_pattern()
    parallel_inflate()
    bgzf_parts()
