# Empty dependencies file for wcruntime.
# This may be replaced when dependencies are built.
