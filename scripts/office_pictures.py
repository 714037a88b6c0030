#!/usr/bin/env python3
"""The pictures of docs/office, from the folder of a `velmora office demo`.

    build/bin/velmora office demo --dir /tmp/year
    scripts/office_pictures.py /tmp/year docs/office

Each dialog is cut out of the picture of the screen along its window's frame
(the border openbox draws, found from a point inside the dialog on the
1280x1024 display the velmora office commands start); the pictures of the
whole window are kept whole; all are written as palette PNGs (ImageMagick).
"""
import subprocess
import sys

# openbox's frame around a window.
BORDER = (88, 90, 93)

# docs/office name: (picture of the demo, a point inside the dialog), or the
# picture and an ImageMagick geometry to keep (None: the whole screen).
DIALOGS = {
    "school-information.png": ("01-xxinfo.png", (455, 690)),
    "school-picker.png": ("03-xxinfo-answered.png", (600, 500)),
    "save-dialog.png": ("06-save-dialog-answered.png", (500, 690)),
    "message-box.png": ("07-message-box.png", (420, 537)),
    "validation-results.png": ("08-form2.png", (600, 500)),
    "print-settings.png": ("13-frm_PrintSet.png", (660, 240)),
    "indicator-explanation.png": ("16-frmZBJS.png", (900, 400)),
}
SCREENS = {
    "menu.png": ("menu-01.png", "800x300+0+0", None),
    "print-preview.png": ("15-print-preview.png", None, "800x640"),
    "year-new-workbook.png": ("step-02.png", None, None),
    "year-typed-locked-cell.png": ("refused-01.png", None, None),
    "year-failure-marked.png": ("step-05.png", None, None),
    "year-passed.png": ("11-message-box.png", None, None),
}


def frame(picture, x, y):
    """The geometry of the window whose frame surrounds the point."""
    width, height = map(int, subprocess.check_output(["identify", "-format", "%w %h", picture]).split())
    rgb = subprocess.check_output(["convert", picture, "-depth", "8", "rgb:-"])

    def border(a, b):
        i = (b * width + a) * 3
        return tuple(rgb[i:i + 3]) == BORDER

    left, right, top, bottom = x, x, y, y
    while left > 0 and not border(left, y):
        left -= 1
    while right < width - 1 and not border(right, y):
        right += 1
    while top > 0 and not border(x, top):
        top -= 1
    while bottom < height - 1 and not border(x, bottom):
        bottom += 1
    return f"{right - left + 1}x{bottom - top + 1}+{left}+{top}"


def write(source, target, crop=None, resize=None):
    command = ["convert", source]
    if crop:
        command += ["-crop", crop, "+repage"]
    if resize:
        command += ["-resize", resize]
    command += ["-strip", "-dither", "None", "-colors", "256", "PNG8:" + target]
    subprocess.check_call(command)
    print(target, crop or "whole")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    demo, docs = sys.argv[1], sys.argv[2]
    for name, (picture, (x, y)) in DIALOGS.items():
        write(f"{demo}/{picture}", f"{docs}/{name}", frame(f"{demo}/{picture}", x, y))
    for name, (picture, crop, resize) in SCREENS.items():
        write(f"{demo}/{picture}", f"{docs}/{name}", crop, resize)


if __name__ == "__main__":
    main()
