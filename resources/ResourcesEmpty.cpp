// Keeps the resource object library non-empty before any table is generated.
