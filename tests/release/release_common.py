"""What the release checks share: the unpacked release folder, runs of
Windows programs under the emulator, the core's own bits of FNORM(1.5), the
result line those bits give, and import tables read back with objdump.
"""
import pathlib
import re
import struct
import subprocess
import tempfile


def release_folder(work, version):
    """The top folder of the zip as make_release_zip.py unpacked it."""
    return pathlib.Path(work) / "unpacked" / f"Quadprobe-{version}-win64"


def run(emulator, program, *args, stdin=b"", cwd=None, timeout=300):
    """One run of a Windows program: (status, stdout, stderr). The outputs go
    to files, not pipes: a wineserver that the run starts inherits them and
    would hold a pipe open after the program ends."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run([emulator, str(program), *args], input=stdin, stdout=out,
                                stderr=err, cwd=cwd, timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read()


def core_bits(emulator, core_host):
    """The bits of FNORM(1.5) from the core linked statically into a test
    program of the build tree: 16 hexadecimal digits."""
    status, out, _ = run(emulator, core_host, "--core-bits", cwd=pathlib.Path(core_host).parent)
    bits = out.decode().strip()
    if status != 0 or re.fullmatch(r"[0-9a-f]{16}", bits) is None:
        raise SystemExit(f"no core bits from {core_host}: status {status}, {out!r}")
    return bits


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
