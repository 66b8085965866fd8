# The receiver page's tests (none yet).
