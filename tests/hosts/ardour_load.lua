-- Run by ardour7-lua: a session on the "None (Dummy)" backend with one audio track that carries
-- the Gyrelle Aurolen VST3. Sets parameters (normalised) and reads the track's meters.
-- Environment: AUROLEN_SESSION_DIR (required), AUROLEN_INPUTS (track inputs, 2),
-- AUROLEN_SIGNAL (dummy capture signal, "Sine Wave"), AUROLEN_PARAMS (stages separated by "|",
-- each "Label=value;Label=value"; the meters are read after each stage), AUROLEN_SETTLE (seconds
-- before metering, 1). Prints PLUGIN, PARAMETER, SET, METER and DONE lines.
local dir = os.getenv("AUROLEN_SESSION_DIR")
local inputs = tonumber(os.getenv("AUROLEN_INPUTS") or "2")
local signal = os.getenv("AUROLEN_SIGNAL") or "Sine Wave"
local params = os.getenv("AUROLEN_PARAMS") or ""
local settle = tonumber(os.getenv("AUROLEN_SETTLE") or "1")

-- One tab-separated line per fact, so the calling script can parse it.
local function emit(...)
  local parts = {}
  for i, v in ipairs({...}) do parts[i] = tostring(v) end
  print(table.concat(parts, "\t"))
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then emit("ERROR the dummy backend is missing") quit() end
backend:set_device_name(signal)
if not create_session(dir, "aurolen", 48000) then emit("ERROR no session") quit() end

local tracks = Session:new_audio_track(inputs, 2, nil, 1, "Aurolen", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
local proc = ARDOUR.LuaAPI.new_plugin(Session, "Gyrelle Aurolen", ARDOUR.PluginType.VST3, "")
if proc:isnil() then emit("ERROR the VST3 was not found") close_session() quit() end
if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then emit("ERROR the VST3 was not added") close_session() quit() end

local function value(i)
  local ok
  local v = ARDOUR.LuaAPI.get_processor_param(proc, i, ok)
  return v
end

local plugin = proc:to_insert():plugin(0)
emit("PLUGIN", plugin:name(), plugin:parameter_count())
local index = {}
for i = 0, plugin:parameter_count() - 1 do
  local label = plugin:parameter_label(i)
  index[label] = i
  emit("PARAMETER", i, label, value(i))
end

-- Hear the input while stopped.
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

local function apply(stage)
  for label, setting in string.gmatch(stage, "([^=;]+)=([^;]+)") do
    local i = index[label]
    if i == nil then emit("ERROR", "no parameter " .. label) else
      ARDOUR.LuaAPI.set_processor_param(proc, i, tonumber(setting))
      emit("SET", label, setting, value(i))
    end
  end
end

-- The peak meter averaged over half a second.
local function meter()
  sleep(settle)
  local sum = { 0, 0 }
  local reads = 10
  for r = 1, reads do
    for ch = 0, 1 do
      sum[ch + 1] = sum[ch + 1] + track:peak_meter():meter_level(ch, ARDOUR.MeterType.MeterPeak)
    end
    sleep(0.05)
  end
  emit("METER", sum[1] / reads, sum[2] / reads)
end

local stage = 0
for settings in string.gmatch(params, "[^|]+") do
  stage = stage + 1
  apply(settings)
  meter()
end
if stage == 0 then meter() end
emit("ACTIVE", proc:active())
close_session()
emit("DONE")
