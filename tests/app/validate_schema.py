# Validates data files against a JSON Schema: one line per problem, "FILE<TAB>LOCATION<TAB>MESSAGE",
# the location a JSON pointer as the game's loader writes it. Exit 3 when python3-jsonschema is missing.
import json
import sys

try:
    import jsonschema
except ImportError:
    sys.exit(3)

schema = json.load(open(sys.argv[1]))
validator = jsonschema.Draft202012Validator(schema)


def leaves(error):
    # The innermost errors say where the data is wrong; anyOf/allOf wrappers do not.
    if error.context:
        for e in error.context:
            yield from leaves(e)
    else:
        yield error


for path in sys.argv[2:]:
    data = json.load(open(path))
    for error in validator.iter_errors(data):
        where = "".join("/" + str(p) for p in error.absolute_path)
        print(f"{path}\t{where}\t{error.message[:200]}")
