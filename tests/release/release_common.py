"""What the release checks share: the unpacked release folder, the result
line that the core's bits of FNORM(1.5) give, and import tables read back with
objdump (harness.import_descriptors).
"""
import pathlib
import struct
import subprocess

from harness import import_descriptors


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
    return {d["name"]: (d["time_stamp"], [member[1:] for member in d["members"]])
            for d in import_descriptors(text)}
