Content-Length: 127

{"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {"capabilities": {"general": {"positionEncodings": ["utf-16"]}}}}Content-Length: 57

{"jsonrpc": "2.0", "method": "initialized", "params": {}}Content-Length: 222

{"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {"uri": "file:///a.s", "version": 1, "text": ":: { 1 \"s\" ( c\n ) é😀 ;\nCODE\n GOSUB x\nENDCODE ; xNAME A ( -> )\nINCLUDE b.h\n:: A ;"}}}Content-Length: 359

{"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {"textDocument": {"uri": "file:///a.s", "version": 2}, "contentChanges": [{"range": {"start": {"line": 0, "character": 3}, "end": {"line": 2, "character": 1}}, "text": "x\n€😀\r\n"}, {"text": ":: { 1 \"s\" ( c\n ) é😀 ;\nCODE\n GOSUB x\nENDCODE ; xNAME A ( -> )\nINCLUDE b.h\n:: A ;"}]}}Content-Length: 125

{"jsonrpc": "2.0", "id": 1, "method": "textDocument/semanticTokens/full", "params": {"textDocument": {"uri": "file:///a.s"}}}Content-Length: 211

{"jsonrpc": "2.0", "id": 2, "method": "textDocument/semanticTokens/range", "params": {"textDocument": {"uri": "file:///a.s"}, "range": {"start": {"line": 1, "character": 0}, "end": {"line": 3, "character": 0}}}}Content-Length: 118

{"jsonrpc": "2.0", "id": 3, "method": "textDocument/foldingRange", "params": {"textDocument": {"uri": "file:///a.s"}}}Content-Length: 120

{"jsonrpc": "2.0", "id": 4, "method": "textDocument/documentSymbol", "params": {"textDocument": {"uri": "file:///a.s"}}}Content-Length: 157

{"jsonrpc": "2.0", "id": 5, "method": "textDocument/definition", "params": {"textDocument": {"uri": "file:///a.s"}, "position": {"line": 6, "character": 4}}}Content-Length: 157

{"jsonrpc": "2.0", "id": 6, "method": "textDocument/definition", "params": {"textDocument": {"uri": "file:///a.s"}, "position": {"line": 5, "character": 9}}}Content-Length: 199

{"jsonrpc": "2.0", "id": 7, "method": "textDocument/references", "params": {"textDocument": {"uri": "file:///a.s"}, "position": {"line": 6, "character": 4}, "context": {"includeDeclaration": false}}}Content-Length: 152

{"jsonrpc": "2.0", "id": 8, "method": "textDocument/hover", "params": {"textDocument": {"uri": "file:///a.s"}, "position": {"line": 6, "character": 4}}}Content-Length: 157

{"jsonrpc": "2.0", "id": 9, "method": "textDocument/completion", "params": {"textDocument": {"uri": "file:///a.s"}, "position": {"line": 3, "character": 3}}}Content-Length: 84

{"jsonrpc": "2.0", "id": 10, "method": "workspace/symbol", "params": {"query": "a"}}Content-Length: 69

{"jsonrpc": "2.0", "method": "$/cancelRequest", "params": {"id": 99}}Content-Length: 119

{"jsonrpc": "2.0", "id": 99, "method": "textDocument/foldingRange", "params": {"textDocument": {"uri": "file:///a.s"}}}Content-Length: 105

{"jsonrpc": "2.0", "method": "textDocument/didClose", "params": {"textDocument": {"uri": "file:///a.s"}}}Content-Length: 67

{"jsonrpc": "2.0", "id": 100, "method": "shutdown", "params": null}Content-Length: 52

{"jsonrpc": "2.0", "method": "exit", "params": null}