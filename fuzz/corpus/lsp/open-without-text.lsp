Content-Length: 65

{"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {}}Content-Length: 122

{"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {"uri": "file:///a.s", "version": "one"}}}Content-Length: 157

{"jsonrpc": "2.0", "id": 1, "method": "textDocument/completion", "params": {"textDocument": {"uri": "file:///a.s"}, "position": {"line": 0, "character": 0}}}