#!/usr/bin/env python3
"""scripts/check_layers on small trees: a sound one passes, each kind of fault fails and is named."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, '..', '..', 'scripts', 'check_layers')

SOUND = {
    'CMakeLists.txt': 'set(KESTRUNE_LAYERS\n  low shared/a shared/b mid # the middle\n  high)\n',
    'src/low/util.h': '#pragma once\n#include <string>\n',
    'src/shared/a/record.h': '#pragma once\n#include "low/util.h"\n',
    'src/shared/b/pool.h': '#pragma once\n#include "shared/a/record.h"\n',
    'src/mid/service.h': '#pragma once\n#include "shared/b/pool.h"\n',
    'src/mid/service.cpp': '#include "mid/service.h"\n#include "helper.h"\n',
    'src/mid/helper.h': '#pragma once\n#include "low/util.h"\n#include "sqlite3.h"\n',
    'src/high/app.cpp': '#include "mid/service.h"\n#include "low/util.h"\n',
    'tests/mid/service_test.cpp': '#include "mid/service.h"\n#include "support/fake.h"\n',
    'tests/support/fake.h': '#pragma once\n#include "low/util.h"\n',
}


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
        result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return result.returncode, result.stdout


class CheckLayersTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        code, out = run_check(SOUND)
        self.assertEqual(code, 0, out)
        self.assertIn('no upward include', out)

    def test_faults_fail_and_are_named(self):
        cases = [
            ('upward include from src',
             {'src/low/util.h': '#pragma once\n#include "mid/service.h"\n'},
             ['src/low/util.h:2', '"low"', '"mid/service.h"', '"mid" above it']),
            ('upward include between shared sub-folders',
             {'src/shared/a/record.h': '#pragma once\n#include "shared/b/pool.h"\n'},
             ['src/shared/a/record.h:2', 'layer "shared/b" above it']),
            ('upward include from a test',
             {'tests/mid/service_test.cpp': '#include "high/app.h"\n', 'src/high/app.h': '#pragma once\n'},
             ['tests/mid/service_test.cpp:1', '"high" above it']),
            ('header and source that include each other',
             {'src/mid/helper.h': '#pragma once\n#include "mid/service.h"\n',
              'src/mid/helper.cpp': '#include "helper.h"\n',
              'src/mid/service.cpp': '#include "mid/service.h"\n#include "mid/helper.h"\n'},
             ['include circle', 'src/mid/helper', 'src/mid/service']),
            ('sub-folder apart from its folder',
             {'CMakeLists.txt': 'set(KESTRUNE_LAYERS low shared mid shared/a shared/b high)\n',
              'src/shared/x.h': '#pragma once\n'},
             ['"shared/a" stands apart from "shared"', 'mid']),
            ('file outside every layer',
             {'src/other/stray.h': '#pragma once\n'},
             ['src/other/stray.h: lies in no layer']),
            ('layer listed twice',
             {'CMakeLists.txt': 'set(KESTRUNE_LAYERS low shared/a shared/b mid high low)\n'},
             ['"low" is listed twice']),
        ]
        for title, changes, expected in cases:
            with self.subTest(title):
                files = dict(SOUND)
                files.update(changes)
                code, out = run_check(files)
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)

    def test_missing_layer_list_is_an_error(self):
        files = dict(SOUND)
        files['CMakeLists.txt'] = 'project(x)\n'
        code, out = run_check(files)
        self.assertNotEqual(code, 0)


if __name__ == '__main__':
    unittest.main()
