// Claude Code installed for real by `installa_claude`, from the npm registry as the machine
// reaches it, into a temporary home: afterwards the program search finds a `claude` there and it
// answers --version; also where npm runs no install scripts, which leave the package's command a
// stub beside the native program.
//   node installa_claude.mjs <velandrino-comando> <npm cache folder>
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [runner, cache] = process.argv.slice(2);

const registro = spawnSync('npm', ['view', '@anthropic-ai/claude-code', 'version', '--no-update-notifier'],
  { encoding: 'utf8', timeout: 30000 });
if (registro.status !== 0) {
  console.log('installa_claude: il registro npm non risponde: prova saltata');
  process.exit(77);
}

function prova(extra) {
  const casa = mkdtempSync(join(tmpdir(), 'vrk-rete-'));
  mkdirSync(join(casa, 'run'), { mode: 0o700 });
  // Dry-run mode for the temporary home, with the real installation asked for; the search looks
  // for `claude` inside the home only, so that a Claude Code of the machine's does not count. The
  // npm cache outlives the home, so that a second run does not download again.
  const env = {
    ...process.env,
    HOME: casa,
    XDG_CONFIG_HOME: join(casa, '.config'),
    XDG_DATA_HOME: join(casa, '.local', 'share'),
    XDG_RUNTIME_DIR: join(casa, 'run'),
    VRK_INSTALLER_DRY_RUN: '1',
    VRK_PROVA_INSTALLA: '1',
    VRK_NASCONDI: 'claude',
    npm_config_cache: cache,
    ...extra,
  };
  delete env.VRK_CLAUDE_BIN;
  const comando = (nome) => {
    const r = spawnSync(runner, [nome, '{}'], { env, encoding: 'utf8', timeout: 1000000 });
    return JSON.parse(r.stdout.split('\n')[0] || 'null');
  };
  try {
    assert.deepEqual(comando('installa_claude'), { ok: 'Claude Code installato.' });
    const versione = spawnSync(join(casa, '.local', 'bin', 'claude'), ['--version'], { env, encoding: 'utf8', timeout: 30000 });
    assert.equal(versione.status, 0, versione.stderr);
    assert.match(versione.stdout, /^\d+\.\d+\.\d+ \(Claude Code\)\n$/);
    // The environment report finds it (it reports the version of the `claude` it found).
    assert.equal(comando('ambiente').ok.claude, versione.stdout.trim());
    console.log(`installa_claude ${JSON.stringify(extra)}: ${versione.stdout.trim()} in ${join(casa, '.local', 'bin')}`);
    return true;
  } catch (e) {
    console.error(e);
    return false;
  } finally {
    rmSync(casa, { recursive: true, force: true });
  }
}

const riuscite = [prova({}), prova({ npm_config_ignore_scripts: 'true' })];
process.exit(riuscite.every(Boolean) ? 0 : 1);
