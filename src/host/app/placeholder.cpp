// kumopad_app needs at least one source of its own.
