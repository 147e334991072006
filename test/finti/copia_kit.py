# The application's copy of a Kit script, for tests (the test Kit, test/kit, links its module
# copies and its Telegram bridge here): the application only reads its version lines, a module's
# VERSIONE and the bridge's PONTE_VERSIONE, and never runs it.
VERSIONE = "1.4.0"
PONTE_VERSIONE = "2.1"
