// Not the client: a script of the same name in a subfolder is copied like any file.
