"""The administrative template as Group Policy reads it: well-formed XML in
UTF-8, and every text the .admx names is there in each language's .adml
(strings, presentations and the elements they show), with no other.

    check_templates.py FOLDER   (the folder of ORVI.admx)
"""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}
LANGUAGES = ["en-US", "zh-CN"]

folder = Path(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def parse(path):
    try:
        path.read_bytes().decode("utf-8")
        return ET.parse(path).getroot()
    except (UnicodeDecodeError, ET.ParseError) as error:
        failures.append(f"{path}: {error}")
        return None


admx = parse(folder / "ORVI.admx")
if admx is not None:
    text = (folder / "ORVI.admx").read_text(encoding="utf-8")
    strings = set(re.findall(r"\$\(string\.([^)]+)\)", text))
    presentations = set(re.findall(r"\$\(presentation\.([^)]+)\)", text))
    elements = {p.get("name"): {e.get("id") for e in p.find("p:elements", NS)}
                for p in admx.iterfind("p:policies/p:policy", NS)}
    for policy in admx.iterfind("p:policies/p:policy", NS):
        check(policy.get("key", "").startswith("Software\\Policies\\"), f"{policy.get('name')}: key outside Software\\Policies")
    for language in LANGUAGES:
        adml = parse(folder / language / "ORVI.adml")
        if adml is None:
            continue
        defined = {s.get("id") for s in adml.iterfind("p:resources/p:stringTable/p:string", NS)}
        check(defined == strings, f"{language}: strings {sorted(defined ^ strings)} are not both named and defined")
        shown = {p.get("id"): {c.get("refId") for c in p} for p in adml.iterfind("p:resources/p:presentationTable/p:presentation", NS)}
        check(set(shown) == presentations, f"{language}: presentations {sorted(set(shown) ^ presentations)}")
        for policy, ids in elements.items():
            check(shown.get(policy, set()) == ids, f"{language}: {policy} shows {shown.get(policy)} of {ids}")
        empty = [s.get("id") for s in adml.iterfind("p:resources/p:stringTable/p:string", NS) if not (s.text or "").strip()]
        check(not empty, f"{language}: empty strings {empty}")

for failure in failures:
    print("FAIL -", failure)
print("policy templates:", "fine" if not failures else f"{len(failures)} problems")
sys.exit(1 if failures else 0)
