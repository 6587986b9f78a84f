"""What the release checks share: the unpacked release folder, the result
line that the core's bits of FNORM(1.5) give, and import tables read back with
objdump.
"""
import pathlib
import re
import struct
import subprocess


def release_folder(work, version):
    """The top folder of the zip as make_release_zip.py unpacked it."""
    return pathlib.Path(work) / "unpacked" / f"Quadprobe-{version}-win64"


def result_line(bits):
    """The result line for the double with these bits, formatted here: the
    label, a sign position, 17 significant digits, E, an exponent sign and
    three exponent digits."""
    value = struct.unpack(">d", bytes.fromhex(bits))[0]
    mantissa, exponent = f"{abs(value):.16E}".split("E")
    sign = "-" if value < 0 else " "
    return f"Surface = {sign}{mantissa}E{exponent[0]}{exponent[1:].rjust(3, '0')}"


def imports(objdump, image):
    """The import descriptors of an image: name -> (time stamp, [(hint, name)])."""
    text = subprocess.run([objdump, "-p", str(image)], check=True, capture_output=True,
                          text=True).stdout
    section = text.split("The Import Tables", 1)[1].split("\nThe ", 1)[0]
    found = {}
    for block in re.finditer(
            r"^ [0-9a-fA-F]{8}\t[0-9a-fA-F]{8} ([0-9a-fA-F]{8}) [0-9a-fA-F]{8} [0-9a-fA-F]{8} "
            r"[0-9a-fA-F]{8}\n\n\tDLL Name: (\S+)\n\tvma:  Hint/Ord Member-Name Bound-To\n"
            r"((?:\t.*\n)*)", section, re.M):
        members = [line.split()[1:] for line in block.group(3).splitlines() if line.strip()]
        found[block.group(2)] = (int(block.group(1), 16), members)
    return found
