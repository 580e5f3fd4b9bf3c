-- Neovim's own LSP client against orbelin-lsp: opens broken.s, waits for the
-- server's diagnostic, then goes to the definition of the word at the cursor
-- (line 3, column 3), which another file of the folder defines. Writes what it
-- saw to $LSP_RESULT and quits, whatever happens.
local function run()
  local lines = {}
  vim.cmd("edit broken.s")
  local id = vim.lsp.start_client({ cmd = { vim.env.ORBELIN_LSP }, root_dir = vim.fn.getcwd(), name = "orbelin" })
  if not id then return "the client did not start" end
  vim.lsp.buf_attach_client(0, id)
  if not vim.wait(60000, function() return #vim.diagnostic.get(0) > 0 end, 50) then
    return "no diagnostic"
  end
  local d = vim.diagnostic.get(0)[1]
  table.insert(lines, string.format("diagnostic %d:%d: %s", d.lnum + 1, d.col + 1, d.message))
  vim.api.nvim_win_set_cursor(0, { 3, 2 })
  vim.lsp.buf.definition()
  if not vim.wait(60000, function() return vim.fn.expand("%:t") ~= "broken.s" end, 50) then
    table.insert(lines, "no jump")
  else
    local pos = vim.api.nvim_win_get_cursor(0)
    table.insert(lines, string.format("definition %s:%d:%d", vim.fn.expand("%:t"), pos[1], pos[2] + 1))
  end
  return table.concat(lines, "\n")
end
local ok, result = pcall(run)
local f = io.open(vim.env.LSP_RESULT, "w")
f:write(ok and result or ("error: " .. tostring(result)))
f:write("\n")
f:close()
vim.cmd("qa!")
