"""Writes a WOFF2 subset of one face of a font collection.

usage: subset-font.py COLLECTION POSTSCRIPT_NAME TEXT_FILE OUTPUT

The face is picked by its PostScript name (Debian's Noto Sans CJK collections hold the SC, TC,
JP, KR and HK faces); the subset keeps the glyphs of the text file's characters and the layout
features fontTools keeps by default.
"""

import sys

from fontTools import subset
from fontTools.ttLib import TTCollection


def face_index(collection_path, postscript_name):
    collection = TTCollection(collection_path, lazy=True)
    for index, face in enumerate(collection.fonts):
        if face["name"].getDebugName(6) == postscript_name:
            return index
    raise SystemExit(f"{collection_path} holds no face {postscript_name}")


def main():
    collection_path, postscript_name, text_file, output = sys.argv[1:]
    options = subset.Options()
    options.flavor = "woff2"
    options.font_number = face_index(collection_path, postscript_name)
    font = subset.load_font(collection_path, options)
    with open(text_file, encoding="utf-8") as text:
        characters = {ord(c) for c in text.read() if c not in "\r\n"}
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=characters)
    subsetter.subset(font)
    subset.save_font(font, output, options)


if __name__ == "__main__":
    main()
