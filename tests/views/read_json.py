"""Reads a JSON view as a script would: validates it against the schema
given, then prints its list lines, total and time, and per row its rank,
count, bar cells and name, the name as the hexadecimal of its code page 437
bytes (Python's own cp437 codec), one tab-separated line each.

Usage: read_json.py SCHEMA VIEW
"""
import json
import sys

import jsonschema

with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.validators.validator_for(schema).check_schema(schema)
with open(sys.argv[2], "rb") as f:
    raw = f.read()
view = json.loads(raw.decode("utf-8", errors="strict"))
jsonschema.validate(view, schema)
print(view["list_lines"], view["total"], view["time"], sep="\t")
for row in view["rows"]:
    print(row["rank"], row["count"], row["bar_cells"], row["name"].encode("cp437").hex(), sep="\t")
