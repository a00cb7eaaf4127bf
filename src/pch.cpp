// Owner of the shared precompiled headers.
